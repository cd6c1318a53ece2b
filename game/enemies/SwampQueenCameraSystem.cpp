/*
 * Steers the main camera's parent entity toward a point between the player and the swamp queen.
 * AwakeComponent looks up the three transforms once, Update gives the rig one spring step while
 * the component is switched on, and the static Activate does the switching. Activate also writes
 * the player's cameraHooked flag the opposite way, so that one of the two follows drives the rig
 * at a time. A component with a missing transform is skipped on updates.
 */
#include "game/enemies/SwampQueenCameraSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/graphics/render/CameraSystem.h"
#include "game/enemies/SwampQueenSystem.h"
#include "game/enemies/SwampSupport.h"
#include "game/player/LaylaSystem.h"

namespace Quillmoor {

using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar cameraRegistrar(SwampQueenCameraSystem::Id, &SwampQueenCameraSystem::Create);
}  // namespace

Talvek::EntitySystem* SwampQueenCameraSystem::Create() { return new SwampQueenCameraSystem; }

bool SwampQueenCameraSystem::Init() {
    RegisterColumn<nullptr>(player_);
    RegisterColumn<nullptr>(queen_);
    RegisterColumn<nullptr>(cameraRig_);
    RegisterColumn<&defaultVelocity_>(velocity_);
    RegisterColumn<&defaultActive_>(active_);
    return PostInit();
}

bool SwampQueenCameraSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<SwampQueenCameraSystem, &SwampQueenCameraSystem::Update>(this));
    return true;
}

void SwampQueenCameraSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    player_[i] = Swamp::PlayerTransform(World());
    const SwampQueenHandle queen = Swamp::FirstActive<SwampQueenHandle>(World());
    queen_[i] = queen.Exists() ? queen.Transform() : Talvek::TransformHandle();
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    const Talvek::EntityHandle cameraEntity = camera.Exists() ? camera.ParentEntity() : Talvek::EntityHandle();
    const Talvek::EntityHandle rig = cameraEntity.Exists() ? cameraEntity.Parent() : Talvek::EntityHandle();
    cameraRig_[i] = rig.Get<Talvek::TransformHandle>();
    if (!player_[i].Exists() || !queen_[i].Exists() || !cameraRig_[i].Exists()) {
        Talvek::Log::Warning("entity \"%s\": the swamp-queen camera finds no %s; it never moves the camera",
                             ComponentEntity(i).Name().c_str(),
                             !player_[i].Exists() ? "player" : !queen_[i].Exists() ? "swamp queen" : "camera rig");
    }
}

// Implicit spring step: k approximates e^-x by a polynomial, so the motion does not build up into
// growing swings when dt is large. At dt = 1/60, x is 0.167 and k 0.847; from rest at distance 1
// the rig ends at (1 + 0.167) * 0.847 = 0.988.
void SwampQueenCameraSystem::SpringStep(Vector3& position, Vector3& velocity, const Vector3& target, float dt) {
    const float x = FREQUENCY * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vector3 c = position - target;
    const Vector3 t = (velocity + c * FREQUENCY) * dt;
    velocity = (velocity - t * FREQUENCY) * k;
    position = target + (c + t) * k;
}

void SwampQueenCameraSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (active_[i] == 0 || !player_[i].Exists() || !queen_[i].Exists() || !cameraRig_[i].Exists()) {
            continue;
        }
        const Vector3 target = player_[i].WorldPosition() * (1.0f - QUEEN_SHARE) + queen_[i].WorldPosition() * QUEEN_SHARE;
        Vector3 rig = cameraRig_[i].WorldPosition();
        SpringStep(rig, velocity_[i], target, dt);
        cameraRig_[i].WorldPosition(rig);
    }
}

void SwampQueenCameraSystem::Activate(Talvek::World* world, bool on) {
    auto* cameras = world != nullptr ? static_cast<SwampQueenCameraSystem*>(world->SystemByType(Id)) : nullptr;
    // An empty iterator stands in for a missing system, so one Valid() test covers both cases.
    const auto it = cameras != nullptr ? cameras->ActiveComponentIterator() : ComponentIterator(nullptr, ListEnd);
    LaylaHandle player = Swamp::Player(world);
    if (!it.Valid() || !player.Exists()) {
        Talvek::Log::Warning("the swamp-queen camera switch finds no %s; nothing changes",
                             !it.Valid() ? "swamp-queen camera" : "player");
        return;
    }
    cameras->active_[*it] = on ? 1 : 0;
    // Written together, after both were found: a switch of only one flag would leave the rig with
    // two drivers or none.
    player.Record().cameraHooked = on ? 0 : 1;
}

}  // namespace Quillmoor
