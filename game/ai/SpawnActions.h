// Behaviour-tree leaves that put new entities into the world at the owner: a spit aimed at
// the enemy's target ("A_WroggitSpit"), a sapling lobbed near it ("A_AttackArcProjectileEnemy"),
// a javelin thrown at it ("A_ThrowJavelin"), a spawn bubble ("A_SpawnBubble"), a scatter of
// pickup orbs ("A_SpawnOrb"), and reinforcements from the level's spawner list at a free spot
// next to the player ("A_ExecuteSpawnEntity"); "A_ExecuteLobProjectileEnemy" only keeps its
// properties. Each takes an editable copy of a concept, writes the values of the moment into
// it (a value for a component the concept lacks is dropped) and queues it for creation.
// A missing owner transform, target or concept gives 3 and creates nothing.
// Update thread only, inside the behaviour-tree update.
#pragma once

#include <string>

#include "game/ai/ActionNode.h"

namespace Quillmoor {

class WroggitSpitAction : public EnemyNode<WroggitSpitAction> {
public:
    static constexpr int Id = 71;
    WroggitSpitAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    std::string concept_ = "WroggitSpit";
    float spawnHeight_ = 0.0f;
    float damage_ = 5.0f;
};

class AttackArcProjectileEnemyAction : public EnemyNode<AttackArcProjectileEnemyAction> {
public:
    static constexpr int Id = 23;
    AttackArcProjectileEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // A "SaplingProjectile" toward a point a drawn miss distance from the target (accurate
    // with chance "Accuracy"), in a drawn ground-plane direction.
    int Execute(float dt) override;

    float spawnDist_ = 0.1f;
    float spawnHeight_ = 0.1f;
    float accuracy_ = 1.0f;
    float accurateMax_ = 1.0f;
    float accurateMin_ = 0.0f;
    float inaccurateMax_ = 2.0f;
    float inaccurateMin_ = 1.0f;
    float areaRadius_ = 0.0f;
    float areaDps_ = 0.0f;
    float areaDuration_ = 0.0f;
};

class ExecuteLobProjectileEnemyAction : public EnemyNode<ExecuteLobProjectileEnemyAction> {
public:
    static constexpr int Id = 21;
    ExecuteLobProjectileEnemyAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    // Creates nothing and reads no property; 1.
    int Execute(float dt) override;

    float radius_ = 0.0f;
    float lifeTime_ = 1.0f;
    float damage_ = 1.0f;
    float range_ = 1.0f;
};

class ExecuteSpawnEntityAction : public EnemyNode<ExecuteSpawnEntityAction> {
public:
    static constexpr int Id = 22;
    ExecuteSpawnEntityAction() : EnemyNode(Id) {}
    static void DeclareProperties() {}
    // Of the 25 points of a 5 x 5 grid of spacing 1 round "Player" that a probe from her
    // reaches without crossing a tile wall, one drawn becomes the spawn position of the
    // "SpawnerList" entity's list, which then spawns by weight; 1 (also with no free point),
    // 3 without the list or the player.
    int Execute(float dt) override;

    int32_t halfWidth_ = 2;
    int32_t points_ = 25;
};

class SpawnBubbleAction : public EntityActionNode<SpawnBubbleAction> {
public:
    static constexpr int Id = 69;
    SpawnBubbleAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    unsigned bubbleSize_ = 0;
};

class SpawnOrbAction : public EntityActionNode<SpawnOrbAction> {
public:
    static constexpr int Id = 65;
    SpawnOrbAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    // 2 to 9 orbs at height 0.05 under the owner, popping out at equal angles from +Z.
    int Execute(float dt) override;

    std::string concept_ = "health_orb";
    float spawnHeight_ = 0.05f;
};

class ThrowJavelinAction : public EnemyNode<ThrowJavelinAction> {
public:
    static constexpr int Id = 66;
    ThrowJavelinAction() : EnemyNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    float spawnDist_ = 0.1f;   // kept with the node; the throw starts at the owner
    float spawnHeight_ = 0.0f;
    float speed_ = 0.0f;
    float lifeTime_ = 0.0f;
    float damage_ = 0.0f;
    std::string concept_ = "JavelinConcept";
};

}  // namespace Quillmoor
