/*
 * Turns hits on an entity's combatant into firings of its trigger list. AwakeComponent puts a
 * heap-allocated record into the combatant's hit listeners; a hit then passes through OnHit and
 * Reacts to Fire, which decides from the row's state, "Enabled", "Toggles" and "TimeDelay" whether
 * the list goes off. Fire starts or restarts a delay in state_ and timer_, and update_ ends it
 * with one more firing. The records belong to this system, which frees them in DeinitComponent or
 * Deinit.
 */
#include "game/combat/CombatTriggerSystem.h"

#include "game/combat/CombatEvent.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/physics/ScriptEntitySwitch.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar combatTriggerRegistrar(CombatTriggerSystem::Id, &CombatTriggerSystem::Create);
const bool nativeRegistered =
    ScriptNativeRegistry::Register("EnableCombatTrigger", &CombatTriggerSystem::EnableCombatTrigger);

DelegateList::Listener listenerOf(CombatTriggerSystem::HitListener* listener) {
    return DelegateList::Listener::FromMethod<CombatTriggerSystem::HitListener, &CombatTriggerSystem::HitListener::OnHit>(
        listener);
}

}  // namespace

// The order fixes the packed record of concept and world files.
const bool CombatTriggerSystem::attributesRegistered_ = [] {
    using S = CombatTriggerSystem;
    RegisterAttribute<S, uint32_t, &S::meleeReactive_, &defaultOff_>("MeleeReactive");
    RegisterAttribute<S, uint32_t, &S::slashReactive_, &defaultOff_>("SlashReactive");
    RegisterAttribute<S, uint32_t, &S::lightningReactive_, &defaultOff_>("LightningReactive");
    RegisterAttribute<S, uint32_t, &S::chainLightningReactive_, &defaultOff_>("ChainLightningReactive");
    RegisterAttribute<S, uint32_t, &S::entangleReactive_, &defaultOff_>("EntangleReactive");
    RegisterAttribute<S, uint32_t, &S::toggles_, &defaultOff_>("Toggles");
    RegisterAttribute<S, uint32_t, &S::enabled_, &defaultOn_>("Enabled");
    RegisterAttribute<S, float, &S::timeDelay_, &defaultZero_>("TimeDelay");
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
    RegisterColumn<&defaultOn_>(enabled_);
    RegisterColumn<&defaultState_>(state_);
    RegisterColumn<&defaultZero_>(timer_);
    RegisterColumn<&defaultZero_>(timeDelay_);
    RegisterColumn<nullptr>(hitListener_);
    return PostInit();
}

bool CombatTriggerSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<CombatTriggerSystem, &CombatTriggerSystem::update_>(this));
    return true;
}

void CombatTriggerSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    combat_[i] = CombatHandle();
    entity.GetCombat(combat_[i]);
    if (combat_[i].Exists()) {
        // The record keeps the index pointer, not i: OnHit reads the index through it at the time
        // of the hit, so a row that has moved since is still found.
        hitListener_[i] = new HitListener{this, component};
        combat_[i].HitListeners().Add(listenerOf(hitListener_[i]));
    }
    triggerList_[i] = TriggerListHandle();
    entity.GetTriggerList(triggerList_[i]);
}

void CombatTriggerSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    HitListener* listener = hitListener_[i];
    // Null means that AwakeComponent found no Combat component or that Deinit has freed the record
    // already.
    if (listener == nullptr) {
        return;
    }
    // A trigger removed before its combatant leaves no call to the freed record behind.
    if (ComponentEntity(i).ComponentExists(CombatSystem::Id) && combat_[i].Exists()) {
        // Exists tests only the handle's system pointer, which stays set after the Combat
        // component has gone; that is why the entity is asked first.
        combat_[i].HitListeners().Remove(listenerOf(listener));
    }
    delete listener;
    hitListener_[i] = nullptr;
}

void CombatTriggerSystem::Deinit() {
    // Frees the records of rows that did not go through DeinitComponent; the null keeps a later
    // DeinitComponent from freeing one twice.
    for (HitListener*& listener : hitListener_) {
        delete listener;
        listener = nullptr;
    }
    EntitySystem::Deinit();
}

void CombatTriggerSystem::HitListener::OnHit(void* event) {
    if (event != nullptr) {
        system->onHit_(*component, static_cast<const CombatEventBase*>(event)->eventType);
    }
}

bool CombatTriggerSystem::Reacts(unsigned i, int32_t eventType) const {
    switch (eventType) {
    // Conic and circular hits share the melee switch.
    case CombatEventType::Conic:
    case CombatEventType::Circular: return meleeReactive_[i] != 0;
    case CombatEventType::Slash: return slashReactive_[i] != 0;
    case CombatEventType::Lightning: return lightningReactive_[i] != 0;
    case CombatEventType::Entangle: return entangleReactive_[i] != 0;
    case CombatEventType::ChainLightning: return chainLightningReactive_[i] != 0;
    default: return false;   // the teleport never fires a trigger
    }
}

void CombatTriggerSystem::onHit_(unsigned i, int32_t eventType) {
    if (Reacts(i, eventType)) {
        Fire(i);
    }
}

// Without a delay, Ready goes to Spent, and only "Toggles" lets Spent go back to Ready; both steps
// fire, so every hit does. With a delay, Ready and Waiting go to Waiting with the timer at 0: for
// a "TimeDelay" of 2, hits at 0 s and 1.5 s each fire at once, and update_ fires again at about
// 3.5 s. A disabled trigger ignores the hit and does not restart the timer.
bool CombatTriggerSystem::Fire(unsigned i) {
    if (enabled_[i] == 0) {
        return false;
    }
    int32_t& state = state_[i];
    const bool delayed = timeDelay_[i] > 0.0f;
    const bool goes = state == Ready || (state == Spent && toggles_[i] != 0) || (state == Waiting && delayed);
    if (!goes) {
        return false;
    }
    if (state != Spent && delayed) {
        state = Waiting;
        timer_[i] = 0.0f;
    } else {
        state = state != Spent ? Spent : Ready;
    }
    // The state is settled before the list runs, so a hit caused by the list meets the new state
    // and nothing here overwrites what it sets.
    triggerList_[i].Trigger();
    return true;
}

// A running delay completes even when the trigger was switched off meanwhile.
void CombatTriggerSystem::update_(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (state_[i] != Waiting) {
            continue;
        }
        timer_[i] += dt;
        if (timer_[i] >= timeDelay_[i]) {
            // Set before the firing, as in Fire: a write after it would cancel a new delay started
            // by the list's own effects.
            state_[i] = Ready;
            triggerList_[i].Trigger();
        }
    }
}

SQInteger CombatTriggerSystem::EnableCombatTrigger(HSQUIRRELVM vm) {
    SQInteger id = 0;
    SQBool enabled = SQFalse;
    if (sq_gettop(vm) != 3 || SQ_FAILED(sq_getinteger(vm, 2, &id)) || SQ_FAILED(sq_getbool(vm, 3, &enabled))) {
        return 1;   // missing or mistyped arguments: nothing to switch
    }
    Talvek::World* world = ScriptEntitySwitch::WorldOf(vm);
    // The sign is tested before the cast, as -1 would become a huge unsigned id.
    if (world == nullptr || id < 0 || !world->IsLive(static_cast<unsigned>(id))) {
        return 1;
    }
    Talvek::EntityHandle entity;
    world->EntityById(entity, static_cast<unsigned>(id));
    CombatTriggerHandle trigger;
    entity.GetCombatTrigger(trigger);
    if (trigger.Exists()) {
        // Writes only the switch; state and timer stay, so a spent trigger is still spent when
        // switched back on.
        trigger.Enabled(enabled != SQFalse);
    }
    return 1;
}

}  // namespace Quillmoor
