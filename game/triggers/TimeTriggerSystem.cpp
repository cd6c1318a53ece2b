/*
 * Counts time per component and fires the entity's trigger list when the set time is reached.
 * Awake or a level signal sets running_, and Update alone advances elapsed_. Nothing here clears
 * running_ after a firing: what stops a one-shot timer is that its elapsed time stays at the
 * limit.
 */
#include "game/triggers/TimeTriggerSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar timeTriggerRegistrar(TimeTriggerSystem::Id, &TimeTriggerSystem::Create);
}  // namespace

const bool TimeTriggerSystem::attributesRegistered_ = [] {
    using S = TimeTriggerSystem;
    RegisterAttribute<S, float, &S::time_, &defaultTime_>("Time");
    RegisterAttribute<S, bool, &S::repeat_, &defaultRepeat_>("Repeat");
    RegisterAttribute<S, bool, &S::startAutomatically_, &defaultStartAutomatically_>("StartAutomatically");
    return true;
}();

Talvek::EntitySystem* TimeTriggerSystem::Create() { return new TimeTriggerSystem; }

bool TimeTriggerSystem::Init() {
    RegisterColumn<&defaultTime_>(time_);
    RegisterColumn<&defaultRepeat_>(repeat_);
    RegisterColumn<&defaultStartAutomatically_>(startAutomatically_);
    RegisterColumn<nullptr>(triggerList_);
    RegisterColumn<nullptr>(running_);
    RegisterColumn<nullptr>(elapsed_);
    return PostInit();
}

bool TimeTriggerSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<TimeTriggerSystem, &TimeTriggerSystem::Update>(this));
    return true;
}

void TimeTriggerSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    running_[i] = startAutomatically_[i] != 0 ? 1 : 0;
    triggerList_[i] = TriggerListHandle();
    triggerList_[i] = ComponentEntity(i).Get<TriggerListHandle>();
}

// Only sets the flag, so signalling a running timer changes nothing and a finished one-shot does
// not start again.
void TimeTriggerSystem::TriggerComponent(unsigned* component) { running_[*component] = 1; }

void TimeTriggerSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // A "Time" of 0 or less is never above the elapsed time: such a timer never fires.
        if (running_[i] == 0 || !(elapsed_[i] < time_[i])) {
            continue;
        }
        elapsed_[i] += dt;
        if (elapsed_[i] >= time_[i]) {
            triggerList_[i].Trigger();   // an empty handle does nothing
            // With a time of 1 and steps of 0.4, the timer fires at 1.2. A repeating one restarts
            // from 0, not 0.2; a one-shot is parked at exactly 1, where the less-than test above
            // skips it from then on.
            elapsed_[i] = repeat_[i] != 0 ? 0.0f : time_[i];
        }
    }
}

}  // namespace Quillmoor
