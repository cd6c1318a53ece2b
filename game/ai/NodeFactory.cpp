#include "game/ai/NodeFactory.h"

#include "game/ai/CompositeNode.h"
#include "game/ai/DecoratorNode.h"
#include "game/ai/ReferenceNode.h"

namespace Quillmoor {

namespace {

// Tree files name actions by these texts, and the ids are the plants' slots: both fixed.
const char* const ACTION_NAMES[ACTION_COUNT] = {
    "A_CheckStateEnemy", "A_CheckCustomState", "A_SetStateEnemy", "A_SetCustomState",
    "A_CheckAggressiveEnemy", "A_SetAggressiveEnemy", "A_StateTimerEnemy", "A_SetAnimEnemy",
    "A_SetGuard", "A_EngageTargetEnemy", "A_KillEnemy", "A_ExecuteAttackEnemy",
    "A_ExecuteLeapEnemy", "A_ExecuteFlinchEnemy", "A_ExecuteKnockbackEnemy", "A_ExecuteEntangleEnemy",
    "A_ExecuteLightningEnemy", "A_ExecutePullEnemy", "A_ExecuteChargeEnemy", "A_UpdateCharge",
    "A_Strafe", "A_ExecuteLobProjectileEnemy", "A_ExecuteSpawnEntity", "A_AttackArcProjectileEnemy",
    "A_EvadeEnemy", "A_TurnTo", "A_CheckSplineCounter", "A_SplineToPlayer",
    "A_SplineChangeSpeed", "A_Spline", "A_ExitSpline", "A_CheckDistance",
    "A_MovePathfind", "A_StopPathfind", "A_FleePathfind", "A_WanderPathfind",
    "A_AutoTimer", "A_PersistantTimer", "A_RandomAutoTimer", "A_OnHitTimer",
    "A_SetGlow", "A_SetShock", "A_EnableTranslationDriver", "A_RotateToTarget",
    "A_SetRotation", "A_CollisionEnable", "A_FlockEnable", "A_FlockSetSpeed",
    "A_SetSpecialID", "A_PlaySound", "A_CheckOnHit", "A_CheckHealth",
    "A_CheckTolerance", "A_CheckInWater", "A_CheckFlinch", "A_CheckStatusEffect",
    "A_CheckEvade", "A_CheckShield", "A_CheckSpecialID", "A_CheckBehindCollision",
    "A_CheckFlockAtBase", "A_CheckAlignment", "A_OnPlayerMelee", "A_MoveKinematic",
    "A_ResetKinematicVelocity", "A_SpawnOrb", "A_ThrowJavelin", "A_ChargerMounted",
    "A_ChargerCharge", "A_SpawnBubble", "A_ModelVisible", "A_WroggitSpit",
    "A_SetChildModelVisible",
};

}  // namespace

const std::map<std::string, int>& ActionTypeMap() {
    static const std::map<std::string, int> map = [] {
        std::map<std::string, int> names;
        for (int id = 0; id < ACTION_COUNT; ++id) {
            names.emplace(ACTION_NAMES[id], id);
        }
        return names;
    }();
    return map;
}

const std::array<std::string, ACTION_COUNT + 1>& ActionTypeNames() {
    static const std::array<std::string, ACTION_COUNT + 1> names = [] {
        std::array<std::string, ACTION_COUNT + 1> table;
        for (int id = 0; id < ACTION_COUNT; ++id) {
            table[id] = ACTION_NAMES[id];
        }
        table[ACTION_COUNT] = "A_Total";
        return table;
    }();
    return names;
}

NodeFactory& NodeFactory::Instance() {
    static NodeFactory factory;
    return factory;
}

BehaviorTreeNode* NodeFactory::CreateInstance(const std::string& typeName) {
    if (typeName == "Selector") return new SelectorNode;
    if (typeName == "Sequence") return new SequenceNode;
    if (typeName == "RandomSelector") return new RandomSelectorNode;
    if (typeName == "RandomSequence") return new RandomSequenceNode;
    if (typeName == "Reference") return new ReferenceNode;
    if (typeName == "InitDecorator") return new InitDecorator;
    if (typeName == "RunOnceDecorator") return new RunOnceDecorator;
    if (typeName == "TimedDecorator") return new TimedDecorator;
    if (typeName == "SuccessDecorator") return new SuccessDecorator;
    const auto found = ActionTypeMap().find(typeName);
    if (found == ActionTypeMap().end()) {
        return nullptr;
    }
    return CreateInstance(unsigned(found->second));
}

}  // namespace Quillmoor
