#include "game/ai/TimerActions.h"

#include "engine/foundation/math/Math.h"
#include "engine/foundation/os/OS.h"
#include "game/ai/ActionSupport.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/ai/NodeFactory.h"
#include "game/combat/CombatSystem.h"

namespace Quillmoor {

namespace {
const ActionRegistrar<AutoTimerAction> autoRegistrar(AutoTimerAction::Id);
const ActionRegistrar<PersistantTimerAction> persistantRegistrar(PersistantTimerAction::Id);
const ActionRegistrar<RandomAutoTimerAction> randomRegistrar(RandomAutoTimerAction::Id);
const ActionRegistrar<OnHitTimerAction> onHitRegistrar(OnHitTimerAction::Id);

uint64_t systemCounter() { return Talvek::OS::Instance().GetHighPerformanceCounter(); }
}  // namespace

template <class X>
int CountdownAction<X>::Execute(float dt) {
    const int32_t tick = BehaviorTreeSystem::Tick(this->OwnerEntity());
    if (BehaviorTreeSystem::EnteredAfresh(lastTick_, tick)) {
        remaining_ = static_cast<const X&>(*this).Countdown();
        return StatusFailure;
    }
    if (remaining_ <= 0.0f) {
        return StatusSuccess;
    }
    remaining_ -= dt;
    return StatusFailure;
}

template class CountdownAction<AutoTimerAction>;
template class CountdownAction<RandomAutoTimerAction>;

void AutoTimerAction::DeclareProperties() { AddProperty<&AutoTimerAction::time_>("Time"); }

void RandomAutoTimerAction::DeclareProperties() {
    AddProperty<&RandomAutoTimerAction::timeMin_>("TimeMin");
    AddProperty<&RandomAutoTimerAction::timeMax_>("TimeMax");
}

float RandomAutoTimerAction::Countdown() const { return Talvek::Math::Random(timeMin_, timeMax_); }

PersistantTimerAction::Counter PersistantTimerAction::counter_ = &systemCounter;
uint64_t PersistantTimerAction::frequency_ = 0;

void PersistantTimerAction::DeclareProperties() {
    AddProperty<&PersistantTimerAction::duration_>("Duration");
    AddProperty<&PersistantTimerAction::initialSuccess_>("InitialSuccess");
}

void PersistantTimerAction::CounterSource(Counter counter, uint64_t frequency) {
    counter_ = counter != nullptr ? counter : &systemCounter;
    frequency_ = counter != nullptr ? frequency : 0;
}

int PersistantTimerAction::Execute(float) {
    const uint64_t now = counter_();
    if (start_ == 0) {
        start_ = now;
    }
    const uint64_t frequency = frequency_ != 0 ? frequency_ : Talvek::OS::Instance().GetHighPerformanceFrequency();
    const float elapsed = float(now - start_) / float(frequency);
    if (elapsed <= duration_ && !initialSuccess_) {
        return StatusFailure;
    }
    start_ = now;
    initialSuccess_ = false;
    return StatusSuccess;
}

int OnHitTimerAction::Execute(float dt) {
    CombatHandle combat = OwnerEntity().Get<CombatHandle>();
    if (!combat.Exists()) {
        return StatusError;
    }
    if (combat.ReactionCode() != 0 || combat.StunTime() <= 0.0f) {
        return StatusSuccess;
    }
    combat.StunTime(combat.StunTime() - dt);
    return StatusFailure;
}

}  // namespace Quillmoor
