// Behaviour-tree leaves that carry out an enemy's attacks and its reactions to being hit: a
// cone swing at its target's side, the set-up of a charge, the charger's charge with its bash
// and its mount test, a timed leap that lands with a disc hit, the flinch and knockback after
// a hit, the reactions to the lightning and pull spells, and death. Attacks are built on the
// stack and fired through the combat system. A node that needs several frames keeps its
// progress in its members and returns 2 until done. An owner without a component, or a
// target, that a node needs gives 3 and nothing is touched.
// Update thread only, inside the behaviour-tree update.
#pragma once

#include <cstdint>
#include <string>

#include "game/ai/ActionNode.h"

namespace Quillmoor {

class KillEnemyAction : public EnemyNode<KillEnemyAction> {
public:
    static constexpr int Id = 10;
    KillEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties() {}
    // Death (16), the kill listeners called, roots holding it released, the body's mass back
    // to 1; 1.
    int Execute(float dt) override;
};

class ExecuteAttackEnemyAction : public EnemyNode<ExecuteAttackEnemyAction> {
public:
    static constexpr int Id = 11;
    ExecuteAttackEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // Fires a cone from the owner's ground position along its facing at every combatant of
    // its target's side; 1.
    int Execute(float dt) override;

    float angle_ = 45.0f;
    float range_ = 1.0f;
    float damage_ = 1.0f;
    unsigned damageType_ = 2;
};

class ExecuteLeapEnemyAction : public EnemyNode<ExecuteLeapEnemyAction> {
public:
    static constexpr int Id = 12;
    ExecuteLeapEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // Idle: plans a leap toward the enemy's target position and returns 2. In flight: moves
    // along the arc, 2; on landing puts the owner on the ground, fires a disc hit, 1.
    int Execute(float dt) override;

    float radius_ = 1.0f;
    float speed_ = 1.0f;
    float damage_ = 1.0f;
    float maxLeapDist_ = 6.0f;
    float height_ = 1.0f;
    float timeLeft_ = 0.0f;   // <= 0: idle
    float totalTime_ = 0.0f;
    float startHeight_ = 0.0f;
    float landingOffset_ = 0.5f;
};

class ExecuteFlinchEnemyAction : public EnemyNode<ExecuteFlinchEnemyAction> {
public:
    static constexpr int Id = 13;
    ExecuteFlinchEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // Takes the pending reaction, refills the tolerance and loads knockback and stun into the
    // owner's Combat component (stopping its steering once its tolerance is spent); 1.
    int Execute(float dt) override;

    float knockbackDistance_ = 0.0f;
    float knockbackDuration_ = 0.0f;
    float stunDuration_ = 0.0f;
};

class ExecuteKnockbackEnemyAction : public EnemyNode<ExecuteKnockbackEnemyAction> {
public:
    static constexpr int Id = 14;
    ExecuteKnockbackEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties() {}
    // Pushes the body back while knockback time is left (2), then stops it (unless a pull
    // moves it), 1.
    int Execute(float dt) override;
};

class ExecuteEntangleEnemyAction : public EnemyNode<ExecuteEntangleEnemyAction> {
public:
    static constexpr int Id = 15;
    ExecuteEntangleEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // Turns a pending entangle into a hold: the old roots released, the owner stopped and
    // made static, new "EntanglingRoots" grown at it for "EntangleDuration"; 1. 3 without a
    // StatusEffect, a body or the roots' concept.
    int Execute(float dt) override;

    float entangleDuration_ = 0.0f;
    float entangleScale_ = 1.0f;
};

class ExecuteLightningEnemyAction : public EnemyNode<ExecuteLightningEnemyAction> {
public:
    static constexpr int Id = 16;
    ExecuteLightningEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // Turns a pending shock into a held one and stops the owner; 1.
    int Execute(float dt) override;

    float duration_ = 0.0f;   // kept with the node; the shock lasts as its hit made it
};

class ExecutePullEnemyAction : public EnemyNode<ExecutePullEnemyAction> {
public:
    static constexpr int Id = 17;
    ExecutePullEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // Starts the owner's pull at "PullSpeed" and stops its own movement; 1.
    int Execute(float dt) override;

    float pullSpeed_ = 1.0f;
};

class ExecuteChargeEnemyAction : public EnemyNode<ExecuteChargeEnemyAction> {
public:
    static constexpr int Id = 18;
    ExecuteChargeEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // Engages the entity named "Target" and loads the charge: direction, speed and time
    // "Range" / "Speed"; 1.
    int Execute(float dt) override;

    float range_ = 1.0f;
    float speed_ = 7.0f;
    std::string target_ = "Player";
};

class ChargerMountedAction : public EntityActionNode<ChargerMountedAction> {
public:
    static constexpr int Id = 67;
    ChargerMountedAction() : EntityActionNode(Id) {}
    static void DeclareProperties() {}
    // 1 when the owner's Charger is mounted, else 2 (also without one).
    int Execute(float dt) override;
};

class ChargerChargeAction : public EntityActionNode<ChargerChargeAction> {
public:
    static constexpr int Id = 68;
    ChargerChargeAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    // Accelerates along the owner's facing (a cubic ease-in over "AccelerationTime"), bashes
    // both sides each frame, and returns 1 once the body touched a wall or a static body; 2
    // while it runs. A frame without a run starts the next charge from standstill.
    int Execute(float dt) override;

    float velocity_ = 1.0f;
    float accelerationTime_ = 0.5f;
    float damage_ = 1.0f;
    float enemyDamage_ = 1.0f;
    float damageRadius_ = 0.4f;
    float elapsed_ = 0.0f;
    int32_t lastTick_ = -1;
};

}  // namespace Quillmoor
