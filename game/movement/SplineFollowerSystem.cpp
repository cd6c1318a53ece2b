#include "game/movement/SplineFollowerSystem.h"

#include <limits>

#include "engine/world/World.h"
#include "game/movement/MoveTarget.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptEntitySwitch.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar followerRegistrar(SplineFollowerSystem::Id, &SplineFollowerSystem::Create);
const bool nativesRegistered =
    ScriptNativeRegistry::Register("SetSpline", &SplineFollowerSystem::SetSplineNative) &&
    ScriptNativeRegistry::Register("PlaceOnSplineStart", &SplineFollowerSystem::PlaceOnSplineStartNative);

// Argument n as an integer, 0 when absent or of another type.
SQInteger integerArgument(HSQUIRRELVM vm, SQInteger n) {
    SQInteger value = 0;
    if (sq_gettop(vm) >= n && sq_gettype(vm, n) == OT_INTEGER && SQ_FAILED(sq_getinteger(vm, n, &value))) {
        value = 0;
    }
    return value;
}

// Argument n as a float (an integer converts), 0 when absent or of another type.
float floatArgument(HSQUIRRELVM vm, SQInteger n) {
    SQFloat value = 0;
    const SQObjectType type = sq_gettop(vm) >= n ? sq_gettype(vm, n) : OT_NULL;
    if ((type == OT_FLOAT || type == OT_INTEGER) && SQ_FAILED(sq_getfloat(vm, n, &value))) {
        value = 0;
    }
    return float(value);
}

// Argument n true only for a script bool true.
bool boolArgument(HSQUIRRELVM vm, SQInteger n) {
    SQBool value = SQFalse;
    if (sq_gettop(vm) >= n && sq_gettype(vm, n) == OT_BOOL && SQ_FAILED(sq_getbool(vm, n, &value))) {
        value = SQFalse;
    }
    return value != SQFalse;
}

// The live entity of a script id, or an empty handle.
Talvek::EntityHandle entityOf(Talvek::World& world, SQInteger id) {
    if (id < 0 || !world.IsLive(unsigned(id))) {
        return Talvek::EntityHandle();
    }
    return Talvek::EntityHandle(&world, unsigned(id));
}

}  // namespace

Talvek::EntitySystem* SplineFollowerSystem::Create() { return new SplineFollowerSystem; }

bool SplineFollowerSystem::Init() {
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(spline_);
    RegisterColumn<&defaultParameter_>(parameter_);
    RegisterColumn<&defaultRate_>(rate_);
    RegisterColumn<&defaultFlag_>(keepRotation_);
    RegisterColumn<&defaultFlag_>(moving_);
    return PostInit();
}

bool SplineFollowerSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<SplineFollowerSystem, &SplineFollowerSystem::Update>(this));
    return true;
}

void SplineFollowerSystem::InitComponent(unsigned* component) {
    ComponentEntity(*component).GetTransform(transform_[*component]);
}

void SplineFollowerSystem::SetSpline(unsigned row, const SplineHandle& spline, float duration, bool keepRotation,
                                     bool moving) {
    spline_[row] = spline;
    rate_[row] = duration > 0.0f ? 1.0f / duration : std::numeric_limits<float>::infinity();
    parameter_[row] = 0.0f;
    keepRotation_[row] = keepRotation ? 1 : 0;
    moving_[row] = moving ? 1 : 0;
}

void SplineFollowerSystem::Update(float dt) {
    ForEachActiveRun([this, dt](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            Talvek::TransformHandle& transform = transform_[i];
            if (parameter_[i] < 0.0f || !transform.Exists() || !spline_[i].Exists()) {
                continue;
            }
            // No step without time: an infinite rate times 0 would make the parameter NaN.
            if (moving_[i] != 0 && dt > 0.0f) {
                parameter_[i] += rate_[i] * dt;
            }
            const Talvek::Vector3 point = SplineSystem::PointAt(parameter_[i], spline_[i]);
            if (keepRotation_[i] == 0) {
                transform.Rotation(Talvek::Vector3(0, YawDegreesAlong(point - transform.WorldPosition()), 0));
            }
            transform.WorldPosition(point);
            if (parameter_[i] > 1.0f) {
                parameter_[i] = -1.0f;
            }
        }
    });
}

bool SplineFollowerSystem::readPair_(HSQUIRRELVM vm, SplineFollowerSystem*& system, unsigned& row,
                                     SplineHandle& spline) {
    Talvek::World* world = ScriptEntitySwitch::WorldOf(vm);
    if (world == nullptr) {
        return false;
    }
    SplineFollowerHandle follower;
    entityOf(*world, integerArgument(vm, 2)).Get(follower);
    entityOf(*world, integerArgument(vm, 3)).Get(spline);
    if (!follower.Exists() || !spline.Exists()) {
        return false;
    }
    system = follower.System();
    row = *follower.Component();
    return true;
}

SQInteger SplineFollowerSystem::SetSplineNative(HSQUIRRELVM vm) {
    SplineFollowerSystem* system = nullptr;
    unsigned row = 0;
    SplineHandle spline;
    if (readPair_(vm, system, row, spline)) {
        system->SetSpline(row, spline, floatArgument(vm, 4), boolArgument(vm, 5), true);
    }
    return 1;
}

SQInteger SplineFollowerSystem::PlaceOnSplineStartNative(HSQUIRRELVM vm) {
    SplineFollowerSystem* system = nullptr;
    unsigned row = 0;
    SplineHandle spline;
    if (readPair_(vm, system, row, spline)) {
        system->SetSpline(row, spline, 1.0f, boolArgument(vm, 4), false);
    }
    return 1;
}

}  // namespace Quillmoor
