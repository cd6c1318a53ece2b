// The entity system of component type "MovingPlatform": a platform that shuttles at constant
// speed between the place where it was awoken and "EndPos", pausing "Interval" seconds at
// each end, and may stop for good at an end ("StopAtTarget"). It moves only its own
// kinematic body, by writing the body's displacement before the physics step (phase 3); the
// step moves the body and its planes, and the kinematic-body system carries the body's
// position, height included, to the transform. "Alive" 0 freezes the platform where it is;
// scripts switch it with "MovingPlatformSetAlive" (and the built-in "SetPlatformMove").
// Threads: the update thread (update and native); loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/KinematicBodySystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class MovingPlatformSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::MovingPlatform;

    static inline const float defaultDuration_ = 4.0f;
    static inline const float defaultInterval_ = 1.0f;
    static inline const Talvek::Vector3 defaultEndPos_{0, 0, 0};
    static inline const uint32_t defaultAlive_ = 1;
    static inline const uint32_t defaultStopAtTarget_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes body and transform, starts the outward leg from the world position. A platform
    // without a body or a transform is logged and never moves.
    void AwakeComponent(unsigned* component) override;
    void DeinitComponent(unsigned*) override {}

    // Phase 3: displacement of this frame, then pauses and leg ends (whose frame moves the
    // body exactly onto the leg's end).
    void Update(float dt);

    // "MovingPlatformSetAlive"(id, alive): alive becomes 1 or 0; anything but an integer and
    // a bool, or an id without a MovingPlatform, changes nothing. Returns no value.
    static SQInteger SetAlive(HSQUIRRELVM vm);

private:
    friend class MovingPlatformHandle;

    std::vector<float> legTime_;
    std::vector<float> duration_;
    std::vector<float> pause_;
    std::vector<float> interval_;
    std::vector<Talvek::Vector3> start_;
    std::vector<Talvek::Vector3> end_;
    std::vector<Talvek::Vector3> velocity_;
    std::vector<Talvek::Vector3> nextVelocity_;
    std::vector<KinematicBodyHandle> body_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<uint32_t> alive_;
    std::vector<uint32_t> stopAtTarget_;

    static const bool attributesRegistered_;
};

// A "MovingPlatform" component: the system and the component's stable index pointer.
class MovingPlatformHandle {
public:
    using SystemType = MovingPlatformSystem;

    MovingPlatformHandle() = default;
    MovingPlatformHandle(MovingPlatformSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    TALVEK_COLUMN_ACCESSORS(uint32_t, Alive, alive_)
    // The velocity of the current leg; zero while pausing.
    const Talvek::Vector3& Velocity() const { return system_->velocity_[*component_]; }

private:
    MovingPlatformSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
