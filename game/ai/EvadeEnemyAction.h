// Behaviour-tree actions of an enemy toward a named "Target" (the player by default):
// "A_EngageTargetEnemy" stores the target, the direction to it and its position in the
// owner's Enemy component; "A_EvadeEnemy" moves the owner's body straight away from the
// target for "Distance" at Distance ÷ Time units per second, for as long as the tree runs it
// on consecutive ticks. Update thread only, inside the behaviour-tree update.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/math/Vector3.h"
#include "game/ai/ActionNode.h"

namespace Quillmoor {

class EngageTargetEnemyAction : public EnemyNode<EngageTargetEnemyAction> {
public:
    static constexpr int Id = 9;
    EngageTargetEnemyAction() : EnemyNode(Id) {}

    static void DeclareProperties();
    // 1; 3 when no entity has the target's name or the owner has no Enemy component. A target
    // on the owner's own point keeps the stored direction.
    int Execute(float dt) override;

    std::string target_ = "Player";
};

class EvadeEnemyAction : public EnemyNode<EvadeEnemyAction> {
public:
    static constexpr int Id = 24;
    EvadeEnemyAction() : EnemyNode(Id) {}

    static void DeclareProperties();
    // A run after a skipped tick starts an evade (2, or 3 without the target); consecutive
    // runs move the body (2) until it is more than Distance from the start, then stop it (1).
    int Execute(float dt) override;

    std::string target_ = "Player";
    float distance_ = 1.0f;
    float time_ = 0.1f;

    int32_t lastTick_ = -1;
    Talvek::Vector3 direction_{0, 0, 0};
    Talvek::Vector3 start_{0, 0, 0};
};

}  // namespace Quillmoor
