/*
 * Fires an entity's trigger list once a whole group of combat triggers has left the Ready state.
 * Awake turns the listed names into handles, and Update polls their states until the group passes,
 * then disarms the row. The triggers know nothing of this control, as it only reads them.
 */
#include "game/triggers/TriggerControlSystem.h"

#include <algorithm>

#include "engine/world/World.h"

using Talvek::EntityHandle;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar triggerControlRegistrar(TriggerControlSystem::Id, &TriggerControlSystem::Create);
}  // namespace

const bool TriggerControlSystem::attributesRegistered_ = [] {
    using S = TriggerControlSystem;
    RegisterAttribute<S, std::vector<FixedString>, &S::triggerNames_>("Trigger_Name");
    return true;
}();

Talvek::EntitySystem* TriggerControlSystem::Create() { return new TriggerControlSystem; }

bool TriggerControlSystem::Init() {
    RegisterColumn<nullptr>(triggerNames_);
    RegisterColumn<nullptr>(triggerList_);
    RegisterColumn<&defaultArmed_>(armed_);
    RegisterColumn<nullptr>(watched_);
    return PostInit();
}

void TriggerControlSystem::AwakeComponent(unsigned* component) {
    if (!updateRegistered_) {
        RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<TriggerControlSystem, &TriggerControlSystem::Update>(this));
        updateRegistered_ = true;
    }
    const unsigned i = *component;
    triggerList_[i] = TriggerListHandle();
    triggerList_[i] = ComponentEntity(i).Get<TriggerListHandle>();
    // Cleared first, so that a repeated awake rebuilds the list instead of appending the same
    // triggers again.
    watched_[i].clear();
    for (const Talvek::FixedString& name : triggerNames_[i]) {
        if (name.Str().empty() || World() == nullptr) {
            continue;
        }
        EntityHandle entity;
        World()->EntityByName(entity, name.Str());
        CombatTriggerHandle trigger;
        if (entity.Exists()) {
            trigger = entity.Get<CombatTriggerHandle>();
        }
        if (trigger.Exists()) {
            watched_[i].push_back(trigger);
        }
    }
}

void TriggerControlSystem::Update(float) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (armed_[i] == 0) {
            continue;
        }
        const std::vector<CombatTriggerHandle>& watched = watched_[i];
        // All must be out of Ready in the same update: Spent, Waiting, Ready holds the control
        // back, Spent, Waiting, Spent fires it. A toggling trigger struck back to Ready blocks it
        // again.
        if (std::any_of(watched.begin(), watched.end(),
                        [](const CombatTriggerHandle& t) { return t.State() == CombatTriggerSystem::Ready; })) {
            continue;
        }
        triggerList_[i].Trigger();
        // Nothing here sets this back to 1, so the control is finished even if its triggers become
        // Ready later.
        armed_[i] = 0;
    }
}

}  // namespace Quillmoor
