/*
 * Slides entities from a recorded start to a goal by blending the two positions with an eased
 * share of the elapsed time. TranslationDriverHandle::Enable sets the switch and records the
 * start; Update then places the entity and advances the clock of each driver that is on. The
 * script function goes through the same handle, so both ways of switching leave the same state
 * behind.
 */
#include "game/level/TranslationDriverSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Interpolation.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"

using Talvek::EntityHandle;
using Talvek::Interpolation;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar translationDriverRegistrar(TranslationDriverSystem::Id, &TranslationDriverSystem::Create);
// Bound after the built-in no-op of the same name, so this one answers in every machine.
const bool nativeRegistered =
    ScriptNativeRegistry::Register("EnableTranslationDriver", &TranslationDriverSystem::EnableNative);
}  // namespace

const bool TranslationDriverSystem::attributesRegistered_ = [] {
    using S = TranslationDriverSystem;
    RegisterAttribute<S, uint32_t, &S::enable_, &defaultEnable_>("Enable");
    RegisterAttribute<S, Talvek::Vector3, &S::goal_, &defaultGoalPosition_>("GoalPosition");
    RegisterAttribute<S, float, &S::endTime_, &defaultEndTime_>("EndTime");
    RegisterAttribute<S, uint32_t, &S::interType_, &defaultInterType_>("InterType");
    return true;
}();

Talvek::EntitySystem* TranslationDriverSystem::Create() { return new TranslationDriverSystem; }

bool TranslationDriverSystem::Init() {
    RegisterColumn<&defaultEnable_>(enable_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(start_);
    RegisterColumn<&defaultGoalPosition_>(goal_);
    RegisterColumn<nullptr>(elapsed_);
    RegisterColumn<&defaultEndTime_>(endTime_);
    RegisterColumn<&defaultInterType_>(interType_);
    return PostInit();
}

bool TranslationDriverSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<TranslationDriverSystem, &TranslationDriverSystem::Update>(this));
    return true;
}

void TranslationDriverSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    if (!transform_[i].Exists()) {
        // Nothing is corrected here: Update skips a driver without a transform and treats a
        // non-positive time as a finished run.
        Talvek::Log::Error("entity \"%s\" (%u): its TranslationDriver has no Transform to move", entity.Name().c_str(),
                           entity.Handle());
    } else if (endTime_[i] <= 0.0f) {
        Talvek::Log::Error("entity \"%s\" (%u): TranslationDriver \"EndTime\" %g is not positive; it goes to its goal at once",
                           entity.Name().c_str(), entity.Handle(), static_cast<double>(endTime_[i]));
    }
}

float TranslationDriverSystem::Curve(uint32_t interType, float t) {
    // Type 0, the attribute's default, has no case of its own and reaches the linear curve through
    // the default branch.
    switch (interType) {
        case 1: return Interpolation::EaseSquareIn(t);
        case 2: return Interpolation::EaseSquareOut(t);
        case 3: return Interpolation::EaseSquareInOut(t);
        case 4: return Interpolation::EaseCubicIn(t);
        case 5: return Interpolation::EaseCubicOut(t);
        case 6: return Interpolation::EaseCubicInOut(t);
        case 7: return Interpolation::Bounce(t);
        default: return Interpolation::Linear(t);
    }
}

void TranslationDriverSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // The clock stands still while a driver is off, so a run switched off halfway has the same
        // time behind it when it goes on.
        if (enable_[i] == 0 || !transform_[i].Exists()) {
            continue;
        }
        // A run of no time is over before it starts: the driver stands on its goal.
        float t = endTime_[i] > 0.0f ? elapsed_[i] / endTime_[i] : 1.0f;
        // The clock runs on past the end, so 3 s of a 2 s run gives 1.5, cut to 1; that is what
        // holds the entity on its goal.
        t = t > 1.0f ? 1.0f : (t < 0.0f ? 0.0f : t);
        // From x 4 to x 12 on the linear curve, 0.5 s of 2 s gives 4 + 8 * 0.25 = 6. The goal is a
        // position, not an offset from the start.
        transform_[i].Position(start_[i] + (goal_[i] - start_[i]) * Curve(interType_[i], t));
        // Advanced after placing, so a fresh run's first update uses t = 0 and leaves the entity
        // at its start.
        elapsed_[i] += dt;
    }
}

void TranslationDriverHandle::Enable(bool on) {
    const unsigned i = *component_;
    system_->enable_[i] = on ? 1 : 0;
    if (system_->transform_[i].Exists()) {
        // Recorded on every call, even when switching off or already on. On the linear curve, an
        // entity at x 5 with goal 10 and half its time gone is next placed at 5 + 5 * 0.5 = 7.5.
        system_->start_[i] = system_->transform_[i].Position();
    }
}

SQInteger TranslationDriverSystem::EnableNative(HSQUIRRELVM vm) {
    EntityHandle entity;
    bool on = false;
    if (!ScriptArgs(vm).ReadEntitySwitch(entity, on)) {
        return 0;
    }
    TranslationDriverHandle driver = entity.Get<TranslationDriverHandle>();
    if (driver.Exists()) {
        // Goes through the handle because setting enable_ alone would leave the old start in
        // place.
        driver.Enable(on);
    }
    return 0;
}

}  // namespace Quillmoor
