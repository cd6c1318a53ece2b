// The entity system of component type "SplineFollower": moves its entity along a Spline
// component from start to end in a given time, facing its way of travel unless told to keep
// its rotation. Level scripts start a run with the native "SetSpline" and hold a follower at a
// spline's start with "PlaceOnSplineStart". No attributes. The phase-2 update and the natives
// run on the update thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/movement/SplineSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class SplineFollowerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SplineFollower;

    static inline const float defaultParameter_ = -1.0f;   // free
    static inline const float defaultRate_ = 0.0f;
    static inline const uint32_t defaultFlag_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Keeps the entity's transform.
    void InitComponent(unsigned* component) override;

    // Phase 2: every running or held follower placed on its spline (and turned along it);
    // a run whose parameter passes 1 ends at the spline's end and frees the follower.
    void Update(float dt);

    // Starts the row at the spline's start: rate 1 / duration (a duration of 0 or less ends the
    // run at the first update with time in it), the flags as given.
    void SetSpline(unsigned row, const SplineHandle& spline, float duration, bool keepRotation, bool moving);

    float Parameter(unsigned row) const { return parameter_[row]; }
    bool Moving(unsigned row) const { return moving_[row] != 0; }

    // "SetSpline"(follower id, spline id, duration, keep rotation) and
    // "PlaceOnSplineStart"(follower id, spline id, keep rotation). Ids of no entity, or of one
    // without the component, are ignored; missing or mistyped arguments read as 0 or false.
    // Both return 1 (the call's value is the top of the stack).
    static SQInteger SetSplineNative(HSQUIRRELVM vm);
    static SQInteger PlaceOnSplineStartNative(HSQUIRRELVM vm);

private:
    // The follower row and the spline of a native's first two arguments, or false.
    static bool readPair_(HSQUIRRELVM vm, SplineFollowerSystem*& system, unsigned& row, SplineHandle& spline);

    std::vector<Talvek::TransformHandle> transform_;
    std::vector<SplineHandle> spline_;
    std::vector<float> parameter_;
    std::vector<float> rate_;
    std::vector<uint32_t> keepRotation_;
    std::vector<uint32_t> moving_;
};

// A SplineFollower component: the system and the component's stable index pointer.
class SplineFollowerHandle {
public:
    using SystemType = SplineFollowerSystem;

    SplineFollowerHandle() = default;
    SplineFollowerHandle(SplineFollowerSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    SplineFollowerSystem* System() const { return system_; }
    unsigned* Component() const { return component_; }

private:
    SplineFollowerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
