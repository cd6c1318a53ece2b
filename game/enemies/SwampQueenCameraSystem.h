// The entity system of component type "SwampQueenCamera": during the swamp-queen fight it
// moves the camera rig (the parent of the main camera, "CameraPivot") with a critically damped
// spring toward the point 35 % of the way from the player to the queen, while it is active.
// The trigger systems ActivateSwampQueenCamera and DeactivateSwampQueenCamera switch it and
// hand the rig between it and the player's own camera follow. The spring's velocity is kept
// while inactive. Handles are taken at awake; a missing player, queen or rig leaves the
// component idle (logged once). Threads: the update (phase 2) and the triggers on the update
// thread; the hooks where the world runs them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class SwampQueenCameraSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SwampQueenCamera;
    static constexpr float QUEEN_SHARE = 0.35f;
    static constexpr float FREQUENCY = 10.0f;

    static inline const Talvek::Vector3 defaultVelocity_{0, 0, 0};
    static inline const uint8_t defaultActive_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the update in phase 2.
    bool PostInit() override;
    // Takes the player's, the queen's and the rig's transforms.
    void AwakeComponent(unsigned* component) override;

    // Phase 2: every active component that drives the rig moves it one spring step.
    void Update(float dt);

    // The critically damped spring step the camera follows share (angular frequency 10):
    // moves position toward target and updates velocity.
    static void SpringStep(Talvek::Vector3& position, Talvek::Vector3& velocity, const Talvek::Vector3& target, float dt);

    // Switches the first component on (the player's follow off) or off (the follow back on);
    // nothing without a component or a player.
    static void Activate(Talvek::World* world, bool on);

    bool Active(unsigned index) const { return active_[index] != 0; }
    const Talvek::Vector3& Velocity(unsigned index) const { return velocity_[index]; }

private:
    std::vector<Talvek::TransformHandle> player_;
    std::vector<Talvek::TransformHandle> queen_;
    std::vector<Talvek::TransformHandle> cameraRig_;
    std::vector<Talvek::Vector3> velocity_;
    std::vector<uint8_t> active_;
};

}  // namespace Quillmoor
