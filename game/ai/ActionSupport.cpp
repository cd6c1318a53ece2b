#include "game/ai/ActionSupport.h"

#include <memory>
#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/world/World.h"
#include "game/movement/SteeringSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/physics/Collider.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/PhysicsBody.h"

namespace Quillmoor::ActionSupport {

namespace {

const bool operatorsBuilt = [] {
    CompareOperatorTable();
    return true;
}();

// The wall probe: a body that never enters the physics world and its one small sphere.
struct WallProbe {
    static constexpr float RADIUS = 0.03125f;

    PhysicsBody body{Talvek::Vector3(0.0f, 0.0f, 0.0f), 0.0f,
                     PhysicsBody::Enabled | PhysicsBody::CollisionLayerEnvironment, 1.0f, 0.0f};
    ColliderSphere sphere{&body, Talvek::Matrix::Identity, RADIUS};
    std::vector<ColliderSphere*> movers{&sphere};
};

}  // namespace

Talvek::EntityHandle NamedEntity(const Talvek::EntityHandle& owner, const std::string& name) {
    Talvek::EntityHandle found;
    if (owner.GetWorld() != nullptr) {
        owner.GetWorld()->EntityByName(found, name);
    }
    return found;
}

CombatSystem* Combat(const Talvek::EntityHandle& entity) {
    // By its type id: the system named "Combat", without a name lookup per swing.
    Talvek::World* world = entity.GetWorld();
    return world != nullptr ? static_cast<CombatSystem*>(world->SystemByType(CombatSystem::Id)) : nullptr;
}

void StopSteering(const Talvek::EntityHandle& entity) {
    SteeringHandle steering = entity.Get<SteeringHandle>();
    if (steering.Exists()) {
        SteeringSystem::Stop(steering);
    }
}

NameTable& CompareOperatorTable() {
    static NameTable table = [] {
        NameTable filled(31);
        int32_t code = 0;
        for (const char* name : {"<", "<=", "==", "!=", ">=", ">"}) {
            filled.Insert(name, code++);
        }
        return filled;
    }();
    return table;
}

bool Compare(int32_t code, float a, float b) {
    switch (code) {
    case 1: return a <= b;
    case 2: return a == b;
    case 3: return a != b;
    case 4: return a >= b;
    case 5: return a > b;
    default: return a < b;
    }
}

bool CrossesWall(const Talvek::Vector3& from, const Talvek::Vector3& displacement) {
    static WallProbe probe;
    PhysicsBody& body = probe.body;
    body.position_ = Talvek::Vector3(from.x, 0.0f, from.z);
    body.previousPosition_ = body.position_;
    body.displacement_ = Talvek::Vector3(displacement.x, 0.0f, displacement.z);
    return HeightMapCollision::Resolve(probe.movers, false);
}

}  // namespace Quillmoor::ActionSupport
