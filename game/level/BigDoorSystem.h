// The entity system of component type "BigDoor": a level gate that sinks in two travels when a
// script sets its status ("SetBigDoorStatus"; "GetBigDoorStatus" reads it). Status 1 switches
// the effects on (the world's shared "ParticleDoor1".."ParticleDoor5" particles, "DoorOpen" on
// the door's emitter, its sound area's "Active" 1) and starts status 2, the eased first travel
// 2 units down over "Duration"; status 3 holds there, still shaking the first child; status 4
// runs the 3-second second travel to "Depth" below the authored height, then switches the
// effects off and returns to 0. Other statuses idle. The door moves its transform only.
// Threads: the update thread (update, handle, natives); the hooks where the world adds and
// removes components. Nothing locks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/level/SoundAreaEmitterSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class BigDoorSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::BigDoor;
    static constexpr unsigned PARTICLE_COUNT = 5;
    static constexpr float FIRST_TRAVEL_OFFSET = -2.0f;
    static constexpr float SECOND_TRAVEL_TIME = 3.0f;

    enum Status : uint8_t { Idle = 0, StartRequested = 1, FirstTravel = 2, Holding = 3, SecondTravel = 4 };

    using ParticleHandles = std::array<Talvek::ParticleSystemHandle, PARTICLE_COUNT>;

    static inline const uint8_t defaultActive_ = 0;
    static inline const float defaultDuration_ = 10.0f;
    static inline const float defaultDepth_ = -3.0f;
    static inline const uint8_t defaultShakeChild_ = 1;
    static inline const float defaultFirstOffset_ = FIRST_TRAVEL_OFFSET;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the transform and the two targets from the authored position, the first child's
    // transform (when shaking), the shared particle systems, the emitter and the sound area.
    // A door without a Transform is logged and never moves; a "Duration" of 0 or less is
    // logged and makes the first travel end at its target at once.
    void InitComponent(unsigned* component) override;
    void DeinitComponent(unsigned* component) override {}

    // Phase 2: the status steps, in order, each seeing the changes of those before it.
    void Update(float dt);

    // "SetBigDoorStatus"(id, status): the status becomes the low 8 bits of the integer.
    // Returns no value; another count, a non-number or an id without a door changes nothing.
    static SQInteger SetStatusNative(HSQUIRRELVM vm);
    // "GetBigDoorStatus"(id): the status as a float; no value on a wrong call or without a door.
    static SQInteger GetStatusNative(HSQUIRRELVM vm);

private:
    friend class BigDoorHandle;

    // Particles, the "DoorOpen" sound and the sound area, on or off; empty handles are skipped.
    void effects_(unsigned i, bool on);
    // The door at height `from + c (to - from)`, its child shaken.
    void travel_(unsigned i, float from, float to, float c);

    std::vector<uint8_t> status_;
    std::vector<float> timer_;
    std::vector<float> duration_;
    std::vector<float> depth_;
    std::vector<float> firstOffset_;
    std::vector<Talvek::Vector3> from_;
    std::vector<Talvek::Vector3> firstTarget_;
    std::vector<Talvek::Vector3> secondTarget_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<uint8_t> shakeChild_;
    std::vector<Talvek::TransformHandle> childTransform_;
    std::vector<ParticleHandles> particles_;
    std::vector<Talvek::SoundEmitterHandle> emitter_;
    std::vector<SoundAreaEmitterHandle> area_;

    static const bool attributesRegistered_;
};

// A "BigDoor" component: the system and the component's stable index pointer.
class BigDoorHandle {
public:
    using SystemType = BigDoorSystem;

    BigDoorHandle() = default;
    BigDoorHandle(BigDoorSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    TALVEK_COLUMN_ACCESSORS(uint8_t, Status, status_)
    float Timer() const { return system_->timer_[*component_]; }

private:
    BigDoorSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
