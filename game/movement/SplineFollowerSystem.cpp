/*
 * The parameter of each row is both its progress and its state: negative means free, 0 to 1 a
 * place on the spline. The natives find follower and spline through readPair_ and pass them to
 * SetSpline, which resets the parameter to 0; Update advances it, places the transform and frees
 * the row past the end. A held row is placed at each update without advancing, so it stays held
 * until SetSpline sets it moving.
 */
#include "game/movement/SplineFollowerSystem.h"

#include <limits>

#include "engine/world/World.h"
#include "game/movement/MoveTarget.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar followerRegistrar(SplineFollowerSystem::Id, &SplineFollowerSystem::Create);
// The second native is registered only if the first registration returned true.
const bool nativesRegistered =
    ScriptNativeRegistry::Register("SetSpline", &SplineFollowerSystem::SetSplineNative) &&
    ScriptNativeRegistry::Register("PlaceOnSplineStart", &SplineFollowerSystem::PlaceOnSplineStartNative);

// The live entity of a script integer id; any other argument reads as id 0.
Talvek::EntityHandle entityArgument(const ScriptArgs& args, SQInteger at) {
    SQInteger id = 0;
    if (!args.ReadInteger(at, id)) {
        id = 0;
    }
    return args.LiveEntity(id);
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
    transform_[*component] = ComponentEntity(*component).Get<Talvek::TransformHandle>();
}

void SplineFollowerSystem::SetSpline(unsigned row, const SplineHandle& spline, float duration, bool keepRotation,
                                     bool moving) {
    spline_[row] = spline;
    // A duration of 4 gives a rate of 0.25, so a dt of 0.1 adds 0.025 to the parameter. A NaN
    // duration fails the comparison and gets the infinite rate too.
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
            // The yaw runs from where the entity still stands to the new point, so it must be
            // taken before the position is written; afterwards the difference would be zero.
            if (keepRotation_[i] == 0) {
                transform.Rotation(Talvek::Vector3(0, YawDegreesAlong(point - transform.WorldPosition()), 0));
            }
            transform.WorldPosition(point);
            // Tested after the placement, so the last step still reaches the transform: 0.98 plus
            // 0.05 gives 1.03, the entity is placed for it, and then the row is freed.
            if (parameter_[i] > 1.0f) {
                parameter_[i] = -1.0f;
            }
        }
    });
}

bool SplineFollowerSystem::readPair_(HSQUIRRELVM vm, SplineFollowerSystem*& system, unsigned& row,
                                     SplineHandle& spline) {
    const ScriptArgs args(vm);
    if (args.World() == nullptr) {
        return false;
    }
    // Slot 1 of a Squirrel call holds its this object, so the script's own arguments start at 2.
    SplineFollowerHandle follower = entityArgument(args, 2).Get<SplineFollowerHandle>();
    spline = entityArgument(args, 3).Get<SplineHandle>();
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
        system->SetSpline(row, spline, ScriptArgs(vm).Float(4), ScriptArgs(vm).IsTrue(5), true);
    }
    return 1;
}

SQInteger SplineFollowerSystem::PlaceOnSplineStartNative(HSQUIRRELVM vm) {
    SplineFollowerSystem* system = nullptr;
    unsigned row = 0;
    SplineHandle spline;
    if (readPair_(vm, system, row, spline)) {
        // The duration of 1 only fills in a finite rate; Update does not apply it while the row is
        // not moving.
        system->SetSpline(row, spline, 1.0f, ScriptArgs(vm).IsTrue(4), false);
    }
    return 1;
}

}  // namespace Quillmoor
