#include <functional>

#include "game/ai/ActionSupport.h"
#include "game/ai/ConditionActions.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/enemies/CustomStateSystem.h"
#include "game/player/LaylaSystem.h"
#include "tests/game/ai/ActionFixture.h"

namespace Quillmoor::Testing {
namespace {

class ConditionActionTest : public ActionFixture {};

TEST_F(ConditionActionTest, DistanceComparesSquaresWithTheNamedEntityOrThePoint) {
    auto owner = make("Owner", {transformAt({3, 0, 4})});
    make("Player", {transformAt({0, 0, 8})});
    frame();
    struct Case {
        Keys keys;
        int expected;
    } cases[] = {
        {{{"Distance", "5"}}, StatusFailure},                         // 25 < 25 fails
        {{{"CompareType", "<="}, {"Distance", "5"}}, StatusSuccess},
        {{{"CompareType", "=<"}, {"Distance", "5"}}, StatusFailure},  // unknown: "<"
        {{{"CompareType", ">"}, {"Distance", "4.9"}}, StatusSuccess},
        {{{"CompareType", "=="}, {"Distance", "5"}, {"PosX", "6"}, {"PosY", "8"}}, StatusSuccess},
        {{{"Entity", "Player"}, {"PosX", "3"}, {"PosY", "4"}, {"Distance", "5.1"}}, StatusSuccess},
        {{{"Entity", "Player"}, {"Distance", "4.9"}}, StatusFailure},
    };
    for (const Case& c : cases) {
        auto node = action("A_CheckDistance", owner, c.keys);
        EXPECT_EQ(node->Execute(0.0f), c.expected) << testing::PrintToString(c.keys);
    }
    const auto* added = ActionSupport::CompareOperatorTable().Find("=<");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->value, 0);
}

TEST_F(ConditionActionTest, CombatConditionsReadTheOwnersCombatRow) {
    auto owner = combatant("Grunt", {0, 0, 0}, combat("ENEMY", 8.0f));
    CombatHandle c = of(owner);
    struct Case {
        const char* type;
        Keys keys;
        std::function<void(CombatHandle&)> setUp;
        int expected;
    } cases[] = {
        {"A_CheckHealth", {}, [](CombatHandle&) {}, StatusSuccess},   // 8 < 10
        {"A_CheckHealth", {{"CompareType", ">="}, {"Health", "8"}}, [](CombatHandle&) {}, StatusSuccess},
        {"A_CheckHealth", {{"CompareType", "<="}, {"Health", "0"}}, [](CombatHandle&) {}, StatusFailure},
        {"A_CheckTolerance", {}, [](CombatHandle& h) { h.ToleranceLeft(0.5f); }, StatusSuccess},
        {"A_CheckTolerance", {}, [](CombatHandle& h) { h.ToleranceLeft(0.0f); }, StatusFailure},
        {"A_CheckTolerance", {{"CompareType", "=="}}, [](CombatHandle& h) { h.ToleranceLeft(0.0f); }, StatusSuccess},
        {"A_CheckFlinch", {{"FlinchType", "Heavy"}}, [](CombatHandle& h) { h.ReactionCode(2); }, StatusSuccess},
        {"A_CheckFlinch", {{"FlinchType", "Light"}}, [](CombatHandle& h) { h.ReactionCode(2); }, StatusFailure},
        {"A_CheckFlinch", {}, [](CombatHandle& h) { h.ReactionCode(0); }, StatusSuccess},
        {"A_CheckOnHit", {}, [](CombatHandle& h) { h.HitThisFrame(1); }, StatusSuccess},
        {"A_CheckOnHit", {}, [](CombatHandle& h) { h.HitThisFrame(0); }, StatusFailure},
        {"A_CheckShield", {}, [](CombatHandle& h) { h.ShieldEntity({}); }, StatusFailure},
        {"A_CheckShield", {{"HasShield", "0"}}, [](CombatHandle& h) { h.ShieldEntity({}); }, StatusSuccess},
    };
    for (const Case& cs : cases) {
        cs.setUp(c);
        auto node = action(cs.type, owner, cs.keys);
        EXPECT_EQ(node->Execute(0.0f), cs.expected) << cs.type << " " << testing::PrintToString(cs.keys);
    }
}

TEST_F(ConditionActionTest, StatusEffectTestsOneFlagOrNone) {
    auto owner = combatant("Grunt", {0, 0, 0}, combat("ENEMY"), {Record(StatusEffectSystem::Id)});
    StatusEffectHandle status = of<StatusEffectHandle>(owner);
    struct Case {
        int32_t flags;
        Keys keys;
        int expected;
    } cases[] = {
        {0, {}, StatusSuccess},
        {StatusEffectFlags::Pull, {}, StatusFailure},
        {StatusEffectFlags::InPull | StatusEffectFlags::Lightning, {{"StatusEffect", "InPull"}}, StatusSuccess},
        {StatusEffectFlags::Lightning, {{"StatusEffect", "InPull"}}, StatusFailure},
        {StatusEffectFlags::Lightning, {{"StatusEffect", "Entangle"}, {"Equal", "0"}}, StatusSuccess},
        {StatusEffectFlags::Entangle, {{"StatusEffect", "Entangle"}, {"Equal", "0"}}, StatusFailure},
    };
    for (const Case& c : cases) {
        status.Flags(c.flags);
        EXPECT_EQ(action("A_CheckStatusEffect", owner, c.keys)->Execute(0.0f), c.expected)
            << c.flags << " " << testing::PrintToString(c.keys);
    }
}

TEST_F(ConditionActionTest, BlackboardConditionsReadEnemyCustomStateAndSpecialId) {
    auto owner = make("Grunt", {transformAt({0, 0, 0}), Record(EnemySystem::Id), Record(BehaviorTreeSystem::Id),
                                Record(CustomStateSystem::Id).SetStrings("StateNames", {"Calm", "Alert", "Frenzy"})});
    EnemyHandle enemy = handleOf<EnemyHandle>(owner);
    enemy.State(EnemyState::Attack);
    frame();   // LastState Attack
    BehaviorTreeSystem::SpecialId(owner, 4);
    handleOf<CustomStateHandle>(owner).Index(2);

    EXPECT_EQ(action("A_CheckStateEnemy", owner, {{"State", "Attack"}})->Execute(0), StatusSuccess);
    EXPECT_EQ(action("A_CheckStateEnemy", owner)->Execute(0), StatusFailure);   // "Idle"
    EXPECT_EQ(action("A_CheckStateEnemy", owner, {{"State", "Idle"}, {"Equals", "0"}})->Execute(0), StatusSuccess);
    EXPECT_EQ(action("A_CheckAggressiveEnemy", owner)->Execute(0), StatusSuccess);
    EXPECT_EQ(action("A_CheckAggressiveEnemy", owner, {{"Aggressive", "1"}})->Execute(0), StatusFailure);
    EXPECT_EQ(action("A_CheckSpecialID", owner, {{"SpecialID", "4"}})->Execute(0), StatusSuccess);
    EXPECT_EQ(action("A_CheckSpecialID", owner)->Execute(0), StatusFailure);

    auto third = action<CheckCustomStateAction>("A_CheckCustomState", owner, {{"State", "Frenzy"}});
    EXPECT_EQ(third->state_.id, 2);
    EXPECT_EQ(third->Execute(0), StatusSuccess);
    // A name the map lacks (here by case) never matches a real state, not even state 0.
    handleOf<CustomStateHandle>(owner).Index(0);
    auto missing = action<CheckCustomStateAction>("A_CheckCustomState", owner, {{"State", "calm"}});
    EXPECT_EQ(missing->state_.id, CustomStateSystem::NoState);
    EXPECT_EQ(missing->Execute(0), StatusFailure);
}

TEST_F(ConditionActionTest, AlignmentMeasuresTowardTheTargetAlongTheNegatedForwardAxis) {
    auto owner = make("Owner", {transformAt({0, 0, 0})});   // faces -Z
    auto target = make("Player", {transformAt({0, 0, -3})});
    make("Behind", {transformAt({0, 0, 3})});
    frame();
    EXPECT_EQ(action("A_CheckAlignment", owner)->Execute(0), StatusSuccess);
    EXPECT_EQ(action("A_CheckAlignment", owner, {{"Target", "Behind"}})->Execute(0), StatusFailure);
    EXPECT_EQ(action("A_CheckAlignment", owner, {{"Target", "Nobody"}})->Execute(0), StatusFailure);
    (void)target;
}

TEST_F(ConditionActionTest, TileMapConditionsProbeTheWallBehindAndThePitUnder) {
    walledMap();
    auto owner = make("Owner", {transformAt({3.7f, 0, 4})});   // the wall at x = 4 at its back
    make("Player", {transformAt({1, 0, 4})});
    make("East", {transformAt({6, 0, 4})});
    auto wet = make("Wet", {transformAt({-0.5f, 0, 3.7f})});   // cell (0, 3)
    frame();
    EXPECT_EQ(action("A_CheckBehindCollision", owner)->Execute(0), StatusSuccess);
    EXPECT_EQ(action("A_CheckBehindCollision", owner, {{"Inverse", "1"}})->Execute(0), StatusFailure);
    EXPECT_EQ(action("A_CheckBehindCollision", owner, {{"Entity", "East"}})->Execute(0), StatusFailure);
    EXPECT_EQ(action("A_CheckInWater", wet)->Execute(0), StatusSuccess);
    EXPECT_EQ(action("A_CheckInWater", owner)->Execute(0), StatusFailure);
}

// The player's swing about to land on the owner within "Time": reaching it, from the player's
// current swing of her combo (she faces -z from the origin; her light swing lands at 8/30 s).
TEST_F(ConditionActionTest, OnPlayerMeleeAsksWhetherHerSwingIsAboutToLandOnTheOwner) {
    auto player = make("Player", {transformAt({0, 0, 0}), combat("PLAYER", 100.0f, 0.4f), Record(LaylaSystem::Id)});
    auto front = combatant("Front", {0, 0, -0.9f}, combat("ENEMY", 50.0f, 0.5f));
    auto behind = combatant("Behind", {0, 0, 0.9f}, combat("ENEMY", 50.0f, 0.5f));
    auto far = combatant("Far", {0, 0, -2.5f}, combat("ENEMY", 50.0f, 0.5f));
    frame();
    LaylaHandle layla = player.Get<LaylaHandle>();
    ASSERT_TRUE(layla.Exists());
    MeleeComboController& combo = layla.Record().combo;
    const Keys keys{{"Player", "Player"}};
    EXPECT_EQ(action("A_OnPlayerMelee", front, keys)->Execute(0), StatusFailure) << "no swing plays";
    MeleeSwing* swing = combo.Find("L");
    combo.Current(swing);
    struct Case {
        float elapsed;
        Talvek::EntityHandle owner;
        int expected;
    } cases[] = {
        {0.1f, front, StatusSuccess},      // lands in 0.167 s
        {0.0f, front, StatusFailure},      // 0.267 s away: later than 0.2
        {0.3f, front, StatusFailure},      // already landed
        {0.1f, behind, StatusFailure},
        {0.1f, far, StatusFailure},
    };
    for (const Case& c : cases) {
        swing->elapsed = c.elapsed;
        EXPECT_EQ(action("A_OnPlayerMelee", c.owner, keys)->Execute(0), c.expected) << c.elapsed;
    }
    swing->elapsed = 0.0f;
    EXPECT_EQ(action("A_OnPlayerMelee", front, {{"Player", "Player"}, {"Time", "0.3"}})->Execute(0), StatusSuccess);
}

TEST_F(ConditionActionTest, AMissingComponentOrTargetIsAnError) {
    auto bare = make("Bare", {});
    auto placed = make("Placed", {transformAt({0, 0, 0})});
    for (const char* type : {"A_CheckStateEnemy", "A_CheckAggressiveEnemy", "A_CheckDistance", "A_CheckOnHit",
                             "A_CheckHealth", "A_CheckTolerance", "A_CheckInWater", "A_CheckFlinch",
                             "A_CheckStatusEffect", "A_CheckShield", "A_CheckBehindCollision", "A_OnPlayerMelee"}) {
        EXPECT_EQ(action(type, bare)->Execute(0), StatusError) << type;
    }
    EXPECT_EQ(action("A_CheckBehindCollision", placed, {{"Entity", "Nobody"}})->Execute(0), StatusError);
    EXPECT_EQ(action("A_CheckCustomState", placed)->Execute(0), StatusFailure);
}

}  // namespace
}  // namespace Quillmoor::Testing


namespace Quillmoor::Testing {
namespace {

// The keys in declaration order (the order Save and Load walk), each default as its text.
TEST_F(ConditionActionTest, FreshNodesSaveTheirKeysInOrderWithTheirDefaults) {
    auto owner = make("Owner", {});
    struct Case {
        const char* type;
        std::vector<std::string> lines;
    } cases[] = {
        {"A_CheckHealth", {"CompareType: <", "Health: 10"}},
        {"A_CheckDistance", {"CompareType: <", "Distance: 1", "PosX: 0", "PosY: 0", "Entity: "}},
        {"A_CheckAlignment", {"Target: Player", "Tolerance: 0.9"}},
        {"A_OnPlayerMelee", {"Player: player", "Time: 0.2"}},
        {"A_ExecuteLeapEnemy", {"Radius: 1", "Speed: 1", "Damage: 1", "MaxLeapDist: 6", "Height: 1"}},
        {"A_SetAnimEnemy", {"Transition: State", "State: 0", "Replay: 0"}},
        {"A_PlaySound", {"SoundName: ", "Play: 0", "FromID: 0", "ToID: 0"}},
        {"A_AttackArcProjectileEnemy", {"SpawnDist: 0.1", "SpawnHeight: 0.1", "Accuracy: 1", "AccurateMax: 1",
                                        "AccurateMin: 0", "InaccurateMax: 2", "InaccurateMin: 1", "AreaRadius: 0",
                                        "AreaDPS: 0", "AreaDuration: 0"}},
        {"A_ThrowJavelin", {"SpawnDist: 0.1", "SpawnHeight: 0", "Speed: 0", "LifeTime: 0", "Damage: 0",
                            "Concept: JavelinConcept"}},
    };
    for (const Case& c : cases) {
        auto node = action(c.type, owner);
        std::vector<std::string> lines;
        for (const Property& property : node->Properties()) {
            lines.push_back(property.name + ": " + property.getter(*node));
        }
        EXPECT_EQ(lines, c.lines) << c.type;
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
