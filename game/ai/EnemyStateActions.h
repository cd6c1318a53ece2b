// Behaviour-tree leaves that set or watch the state of an enemy and of its tree: the enemy
// state, aggressive and guard flags and animation values of its Enemy component, its custom
// state, its tree's special id, a timer that waits until the enemy has been in a state long
// enough, and the run of a charge that another node set up. The setters succeed at once;
// an owner without the component a node writes gives 3 (a custom state without its
// component, 2). Update thread only, inside the behaviour-tree update.
#pragma once

#include <cstdint>
#include <string>

#include "game/ai/ActionNode.h"
#include "game/ai/ConditionActions.h"

namespace Quillmoor {

class SetStateEnemyAction : public EnemyNode<SetStateEnemyAction> {
public:
    static constexpr int Id = 2;
    SetStateEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    PropertyName state_{"Idle", 1};
};

class SetCustomStateAction : public EntityActionNode<SetCustomStateAction> {
public:
    static constexpr int Id = 3;
    SetCustomStateAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;
    Talvek::EntityHandle OwnerHandle() const { return OwnerEntity(); }

    CustomStateName state_;
};

class SetAggressiveEnemyAction : public EnemyNode<SetAggressiveEnemyAction> {
public:
    static constexpr int Id = 5;
    SetAggressiveEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    unsigned aggressive_ = 1;
};

class StateTimerEnemyAction : public EnemyNode<StateTimerEnemyAction> {
public:
    static constexpr int Id = 6;
    StateTimerEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // 1 once the enemy's state two updates back has been "State" for "Time" seconds of the
    // node's runs; 2 before that (a different state reloads the timer).
    int Execute(float dt) override;

    PropertyName state_{"Idle", 1};
    float time_ = 1.0f;
    float timer_ = 0.0f;
};

class SetAnimEnemyAction : public EnemyNode<SetAnimEnemyAction> {
public:
    static constexpr int Id = 7;
    SetAnimEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // Writes "State" into the getter value that "Transition" names ("State" or "Attack
    // States", exactly), then hands "Replay" to the owner's own animation tree.
    int Execute(float dt) override;

    std::string transition_ = "State";
    unsigned state_ = 0;
    bool replay_ = false;
};

class SetGuardAction : public EnemyNode<SetGuardAction> {
public:
    static constexpr int Id = 8;
    SetGuardAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    bool guard_ = false;
};

class UpdateChargeAction : public EnemyNode<UpdateChargeAction> {
public:
    static constexpr int Id = 19;
    UpdateChargeAction() : EnemyNode(Id) {}
    static void DeclareProperties() {}
    // Counts the charge timer down and drives the body along the charge direction at the
    // enemy's speed; 2 while time is left, then 1.
    int Execute(float dt) override;
};

class SetSpecialIDAction : public EntityActionNode<SetSpecialIDAction> {
public:
    static constexpr int Id = 48;
    SetSpecialIDAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    unsigned specialId_ = 0;
};

}  // namespace Quillmoor
