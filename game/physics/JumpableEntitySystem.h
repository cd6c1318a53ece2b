// The entity system of component type "JumpableEntity": automatic hops for an entity that
// moves through a kinematic body. It hops when the entity walks off a ledge or a floor plane,
// onto a step from a floor plane, and when it keeps pushing against a tile wall behind which
// the ground is lower or a little higher (a wall jump); in the air it moves the entity's
// height itself on a fixed horizontal jump velocity and lands it on the probed ground. On a
// moving floor plane it adds the plane's movement to the body's velocity (riding along). It
// keeps the take-off and landing heights and a safe position for the player's fall handling.
// The entity needs "KinematicBody", "ColliderSphere" and "Transform" components; one that
// lacks any is skipped (one log line at awake).
// Threads: the update (phase 3, before the physics step) and the handle on the update thread;
// the wall-jump probe objects are shared by all components, one component at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

class ColliderPlane;

class JumpableEntitySystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::JumpableEntity;

    static inline const uint8_t defaultNoJump_ = 0;
    static inline const float defaultJumpTriggerDuration_ = 0.0f;
    static inline const float defaultTriggerTime_ = 0.0f;
    static inline const float defaultJumpForce_ = 1.0f;
    static inline const float defaultJumpOffForce_ = 1.125f;
    static inline const float defaultVerticalSpeed_ = 0.0f;
    static inline const float defaultTakeOffHeight_ = 0.0f;
    static inline const float defaultLandingHeight_ = 0.0f;
    static inline const Talvek::Matrix defaultLastFloorMatrix_{};
    static inline const Talvek::Vector3 defaultJumpVector_{0, 0, 0};
    static inline const Talvek::Vector3 defaultSafePosition_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    bool PostInit() override;
    // Takes the entity's body, sphere and transform; the safe position is where it stands.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: floor carry, edge hops, flight and landing, wall jumps. dt 0 does nothing.
    void Update(float dt);

private:
    friend class JumpableEntityHandle;

    // The frame's view of one component.
    struct Frame {
        unsigned i;
        float dt;
        KinematicBody* body;
        Talvek::TransformHandle* transform;
        Talvek::Vector3 position;   // the transform's world position as the frame began
    };

    void edgeHop_(const Frame& f, bool onPlane);
    void floorCarry_(const Frame& f, const ColliderPlane& floor);
    void wallJump_(const Frame& f);
    void takeOff_(const Frame& f, const Talvek::Vector3& direction, float factor, float fromHeight);

    std::vector<ColliderPlane*> lastFloorPlane_;
    std::vector<uint8_t> noJump_;
    std::vector<float> jumpTriggerDuration_;
    std::vector<float> triggerTime_;
    std::vector<float> jumpForce_;
    std::vector<float> jumpOffForce_;
    std::vector<float> verticalSpeed_;
    std::vector<float> takeOffHeight_;
    std::vector<float> landingHeight_;
    std::vector<Talvek::Matrix> lastFloorMatrix_;
    std::vector<Talvek::Vector3> jumpVector_;
    std::vector<Talvek::Vector3> safePosition_;
    std::vector<KinematicBodyHandle> kinematicBody_;
    std::vector<ColliderSphereHandle> sphereCollider_;
    std::vector<Talvek::TransformHandle> transform_;

    static const bool attributesRegistered_;
};

// A "JumpableEntity" component: the system and the component's stable index pointer.
class JumpableEntityHandle {
public:
    using SystemType = JumpableEntitySystem;

    JumpableEntityHandle() = default;
    JumpableEntityHandle(JumpableEntitySystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    // True when the last jump landed more than 1.23125 below its take-off, or the entity stands
    // on a pit cell (tile flag 0x40) with no floor plane under it.
    bool FellIntoPit() const;
    // Puts body and transform on the safe position and forgets the heights of the last jump;
    // the body's previous position becomes where it was.
    void ReturnToSafePosition();

    const Talvek::Vector3& JumpVector() const { return system_->jumpVector_[*component_]; }
    float VerticalSpeed() const { return system_->verticalSpeed_[*component_]; }
    float TriggerTime() const { return system_->triggerTime_[*component_]; }
    float TakeOffHeight() const { return system_->takeOffHeight_[*component_]; }
    float LandingHeight() const { return system_->landingHeight_[*component_]; }
    const Talvek::Vector3& SafePosition() const { return system_->safePosition_[*component_]; }

private:
    JumpableEntitySystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
