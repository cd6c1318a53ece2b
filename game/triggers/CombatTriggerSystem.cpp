/*
 * Turns combat hits into firings of an entity's trigger list, through a small state machine kept
 * in per-component columns. Awake gives the component a listener record and enters it in the
 * Combat component's hit list; onHit_ gets that record back, filters the event by type and hands
 * the row to fire_, which moves the state and triggers the list. Update advances the rows that
 * fire_ left Waiting and fires them once more when their delay ends. Deinit cuts the record off,
 * so a hit that still arrives finds no row to act on.
 */
#include "game/triggers/CombatTriggerSystem.h"

#include "engine/world/World.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"

using Talvek::EntityHandle;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar combatTriggerRegistrar(CombatTriggerSystem::Id, &CombatTriggerSystem::Create);
// The constant exists for its initialiser, which registers the native during static
// initialisation.
const bool nativeRegistered = ScriptNativeRegistry::Register("EnableCombatTrigger", &CombatTriggerSystem::EnableNative);
}  // namespace

// The order fixes the packed record of concept and world data.
const bool CombatTriggerSystem::attributesRegistered_ = [] {
    using S = CombatTriggerSystem;
    RegisterAttribute<S, uint32_t, &S::meleeReactive_, &defaultOff_>("MeleeReactive");
    RegisterAttribute<S, uint32_t, &S::slashReactive_, &defaultOff_>("SlashReactive");
    RegisterAttribute<S, uint32_t, &S::lightningReactive_, &defaultOff_>("LightningReactive");
    RegisterAttribute<S, uint32_t, &S::chainLightningReactive_, &defaultOff_>("ChainLightningReactive");
    RegisterAttribute<S, uint32_t, &S::entangleReactive_, &defaultOff_>("EntangleReactive");
    RegisterAttribute<S, uint32_t, &S::toggles_, &defaultOff_>("Toggles");
    RegisterAttribute<S, uint32_t, &S::enabled_, &defaultEnabled_>("Enabled");
    RegisterAttribute<S, float, &S::timeDelay_, &defaultTimeDelay_>("TimeDelay");
    return true;
}();

Talvek::EntitySystem* CombatTriggerSystem::Create() { return new CombatTriggerSystem; }

bool CombatTriggerSystem::Init() {
    RegisterColumn<nullptr>(combat_);
    RegisterColumn<nullptr>(triggerList_);
    RegisterColumn<&defaultOff_>(meleeReactive_);
    RegisterColumn<&defaultOff_>(slashReactive_);
    RegisterColumn<&defaultOff_>(lightningReactive_);
    RegisterColumn<&defaultOff_>(chainLightningReactive_);
    RegisterColumn<&defaultOff_>(entangleReactive_);
    RegisterColumn<&defaultOff_>(toggles_);
    RegisterColumn<&defaultEnabled_>(enabled_);
    // No attribute is registered for the state, so a new row starts Ready by this default.
    RegisterColumn<&defaultState_>(state_);
    RegisterColumn<nullptr>(timer_);
    RegisterColumn<&defaultTimeDelay_>(timeDelay_);
    RegisterColumn<nullptr>(listener_);
    return PostInit();
}

bool CombatTriggerSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<CombatTriggerSystem, &CombatTriggerSystem::Update>(this));
    return true;
}

void CombatTriggerSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    combat_[i] = CombatHandle();
    triggerList_[i] = TriggerListHandle();
    combat_[i] = entity.Get<CombatHandle>();
    // The null check keeps a repeated awake from entering a second listener. With two, one hit
    // would run fire_ twice, and a toggling trigger would go Ready, Spent, Ready and end where it
    // began.
    if (combat_[i].Exists() && listener_[i] == nullptr) {
        // A deque leaves its elements in place on push_back, so the record addresses held in
        // listener_ and in the hit lists stay valid; a growing vector would move them.
        listenerRecords_.push_back(HitListener{this, component});
        listener_[i] = &listenerRecords_.back();
        combat_[i].HitListeners().Add(DelegateList::Listener(listener_[i], &CombatTriggerSystem::onHit_));
    }
    triggerList_[i] = entity.Get<TriggerListHandle>();
}

void CombatTriggerSystem::DeinitComponent(unsigned* component) {
    // The Combat component may be gone already (its system torn down first): its list is not
    // touched; the record is only cut off from this component.
    if (listener_[*component] != nullptr) {
        listener_[*component]->component = nullptr;
        listener_[*component] = nullptr;
    }
}

void CombatTriggerSystem::onHit_(void* listener, void* event) {
    const HitListener& l = *static_cast<const HitListener*>(listener);
    if (l.component == nullptr) {
        return;   // the trigger went with its entity
    }
    CombatTriggerSystem& s = *l.system;
    // The index is read through the pointer at each hit, not copied into the record at awake.
    const unsigned i = *l.component;
    const int32_t type = static_cast<const CombatEventBase*>(event)->eventType;
    // The melee flag covers two event types, the other flags one each; an event of a type not
    // listed here is ignored.
    const bool reacts = (type == CombatEventType::Slash && s.slashReactive_[i] != 0) ||
                        (type == CombatEventType::Lightning && s.lightningReactive_[i] != 0) ||
                        (type == CombatEventType::ChainLightning && s.chainLightningReactive_[i] != 0) ||
                        (type == CombatEventType::Entangle && s.entangleReactive_[i] != 0) ||
                        ((type == CombatEventType::Conic || type == CombatEventType::Circular) && s.meleeReactive_[i] != 0);
    if (reacts) {
        (void)s.fire_(i);   // a refused hit changes nothing
    }
}

bool CombatTriggerSystem::fire_(unsigned i) {
    if (enabled_[i] == 0) {
        return false;
    }
    const int32_t state = state_[i];
    const bool takes = state == Ready || (state == Spent && toggles_[i] != 0) || (state == Waiting && timeDelay_[i] > 0.0f);
    if (!takes) {
        return false;
    }
    if (state != Spent && timeDelay_[i] > 0.0f) {
        state_[i] = Waiting;
        timer_[i] = 0.0f;
    } else {
        state_[i] = state != Spent ? Spent : Ready;
    }
    // The state is written before the call because the targets are signalled synchronously: one
    // that reads this trigger's state must see the new value.
    triggerList_[i].Trigger();
    return true;
}

void CombatTriggerSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (state_[i] != Waiting) {
            continue;
        }
        // With a delay of 0.5 and steps of 0.2 the timer reads 0.2, 0.4, 0.6, so the closing shot
        // comes in the third update.
        timer_[i] += dt;
        if (timer_[i] >= timeDelay_[i]) {
            state_[i] = Ready;
            triggerList_[i].Trigger();
        }
    }
}

SQInteger CombatTriggerSystem::EnableNative(HSQUIRRELVM vm) {
    EntityHandle entity;
    bool on = false;
    if (ScriptArgs(vm).ReadEntitySwitch(entity, on)) {
        CombatTriggerHandle trigger = entity.Get<CombatTriggerHandle>();
        if (trigger.Exists()) {
            trigger.Enabled(on ? 1 : 0);
        }
    }
    return 1;
}

}  // namespace Quillmoor
