#include "game/physics/ColliderOBBSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/world/TransformSystem.h"
#include "game/physics/Collider.h"
#include "game/physics/ColliderHost.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsWorld.h"

using Talvek::Matrix;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar colliderOBBRegistrar(ColliderOBBSystem::Id, &ColliderOBBSystem::Create);
}  // namespace

const bool ColliderOBBSystem::attributesRegistered_ = [] {
    RegisterAttribute<ColliderOBBSystem, Vector3, &ColliderOBBSystem::halfDim_, &defaultHalfDim_>("HalfDim");
    return true;
}();

Talvek::EntitySystem* ColliderOBBSystem::Create() { return new ColliderOBBSystem; }

bool ColliderOBBSystem::Init() {
    RegisterColumn<nullptr>(sideMinusX_);
    RegisterColumn<nullptr>(sidePlusZ_);
    RegisterColumn<nullptr>(sidePlusX_);
    RegisterColumn<nullptr>(sideMinusZ_);
    RegisterColumn<&defaultHalfDim_>(halfDim_);
    return PostInit();
}

std::array<ColliderPlane*, 4> ColliderOBBSystem::Walls(unsigned index) const {
    return {sideMinusX_[index], sidePlusZ_[index], sidePlusX_[index], sideMinusZ_[index]};
}

void ColliderOBBSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    KinematicBodyHandle host;
    if (!ColliderHost::Find(entity, "ColliderOBB", host)) {
        return;
    }
    Talvek::TransformHandle transform = entity.Get<Talvek::TransformHandle>();
    if (!transform.Exists()) {
        Talvek::Log::Error("entity \"%s\" (%u): its ColliderOBB has no Transform to take the box from; it gets no walls",
                           entity.Name().c_str(), entity.Handle());
        return;
    }
    Matrix turn = transform.World();
    turn[0][3] = turn[1][3] = turn[2][3] = 0.0f;
    const Vector3& h = halfDim_[i];
    const Vector3 c0 = turn * Vector3(-h.x, h.y, -h.z);
    const Vector3 c1 = turn * Vector3(-h.x, h.y, h.z);
    const Vector3 c2 = turn * Vector3(h.x, h.y, -h.z);
    const Vector3 c3 = turn * Vector3(h.x, h.y, h.z);
    const Vector3 down = -(c1 - c0).Cross(c2 - c0).Normalized();

    PhysicsWorld& physics = PhysicsWorld::Instance();
    // Each wall hangs one unit from a top edge; p1 - p0 runs along the edge so that the normal
    // faces out of the box.
    auto wall = [&](const Vector3& a, const Vector3& b) {
        ColliderPlane* plane = physics.AddPlane(host.Body(), a + down, b + down, a, Matrix::Identity);
        host.PlaneColliders().push_back(plane);
        return plane;
    };
    sideMinusX_[i] = wall(c0, c1);
    sidePlusZ_[i] = wall(c1, c3);
    sidePlusX_[i] = wall(c3, c2);
    sideMinusZ_[i] = wall(c2, c0);
}

}  // namespace Quillmoor
