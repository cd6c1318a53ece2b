#include "game/ai/EnemyStateActions.h"

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "game/ai/ActionSupport.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/ai/NodeFactory.h"
#include "game/enemies/CustomStateSystem.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {


namespace {
const ActionRegistrar<SetStateEnemyAction> stateRegistrar(SetStateEnemyAction::Id);
const ActionRegistrar<SetCustomStateAction> customRegistrar(SetCustomStateAction::Id);
const ActionRegistrar<SetAggressiveEnemyAction> aggressiveRegistrar(SetAggressiveEnemyAction::Id);
const ActionRegistrar<StateTimerEnemyAction> timerRegistrar(StateTimerEnemyAction::Id);
const ActionRegistrar<SetAnimEnemyAction> animRegistrar(SetAnimEnemyAction::Id);
const ActionRegistrar<SetGuardAction> guardRegistrar(SetGuardAction::Id);
const ActionRegistrar<UpdateChargeAction> chargeRegistrar(UpdateChargeAction::Id);
const ActionRegistrar<SetSpecialIDAction> specialRegistrar(SetSpecialIDAction::Id);
}  // namespace

void SetStateEnemyAction::DeclareProperties() {
    AddNameProperty<&SetStateEnemyAction::state_, &EnemyStateNameTable::Get>("State");
}

int SetStateEnemyAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    Enemy().State(state_.code);
    return StatusSuccess;
}

void SetCustomStateAction::DeclareProperties() { AddCustomStateProperty<SetCustomStateAction>(); }

int SetCustomStateAction::Execute(float) {
    CustomStateHandle states = OwnerEntity().Get<CustomStateHandle>();
    if (!states.Exists()) {
        return StatusFailure;
    }
    states.Index(state_.id);
    return StatusSuccess;
}

void SetAggressiveEnemyAction::DeclareProperties() {
    AddProperty<&SetAggressiveEnemyAction::aggressive_>("Aggressive");
}

int SetAggressiveEnemyAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    Enemy().Aggressive(int32_t(aggressive_));
    return StatusSuccess;
}

void StateTimerEnemyAction::DeclareProperties() {
    AddNameProperty<&StateTimerEnemyAction::state_, &EnemyStateNameTable::Get>("State");
    AddProperty<&StateTimerEnemyAction::time_>("Time");
}

int StateTimerEnemyAction::Execute(float dt) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    if (Enemy().TwoBackState() != state_.code) {
        timer_ = time_;
        return StatusFailure;
    }
    if (timer_ > 0.0f) {
        timer_ -= dt;
        return StatusFailure;
    }
    return StatusSuccess;
}

void SetAnimEnemyAction::DeclareProperties() {
    AddProperty<&SetAnimEnemyAction::transition_>("Transition");
    AddProperty<&SetAnimEnemyAction::state_>("State");
    AddProperty<&SetAnimEnemyAction::replay_>("Replay");
}

int SetAnimEnemyAction::Execute(float) {
    const bool state = transition_ == "State";
    const bool attack = transition_ == "Attack States";
    if ((state || attack) && !Enemy().Exists()) {
        return StatusError;
    }
    if (state) {
        Enemy().AnimState(int32_t(state_));
    } else if (attack) {
        Enemy().AnimAttackState(int32_t(state_));
    }
    // Only the owner's own tree replays; a child named by "AnimEntity" is not consulted.
    const Talvek::AnimTreeHandle tree = OwnerEntity().Get<Talvek::AnimTreeHandle>();
    if (tree.Exists() && tree.AnimationTree() != nullptr) {
        tree.AnimationTree()->ReplayAnimation(replay_);
    }
    return StatusSuccess;
}

void SetGuardAction::DeclareProperties() { AddProperty<&SetGuardAction::guard_>("Guard"); }

int SetGuardAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    Enemy().Guard(guard_ ? 1u : 0u);
    return StatusSuccess;
}

int UpdateChargeAction::Execute(float dt) {
    const Talvek::EntityHandle owner = OwnerEntity();
    EnemyHandle enemy = owner.Get<EnemyHandle>();
    KinematicBodyHandle body = owner.Get<KinematicBodyHandle>();
    if (!enemy.Exists() || !body.Exists()) {
        return StatusError;
    }
    enemy.ChargeTimer(enemy.ChargeTimer() - dt);
    body.Velocity(enemy.TargetDirection() * enemy.Speed());
    return enemy.ChargeTimer() > 0.0f ? StatusFailure : StatusSuccess;
}

void SetSpecialIDAction::DeclareProperties() { AddProperty<&SetSpecialIDAction::specialId_>("SpecialID"); }

int SetSpecialIDAction::Execute(float) {
    BehaviorTreeSystem::SpecialId(OwnerEntity(), specialId_);
    return StatusSuccess;
}

}  // namespace Quillmoor
