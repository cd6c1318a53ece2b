#include "game/combat/CombatEvent.h"

#include <functional>

#include "game/combat/CombatNames.h"
#include "game/presentation/EffectSetSystem.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

class CombatEventTest : public CombatFixture {
protected:
    ConicAttackEvent cone(uint32_t mask = CombatFaction::ENEMY) {
        ConicAttackEvent event;
        event.factionMask = mask;
        event.direction = Vector3(1, 0, 0);
        return event;
    }
};

TEST_F(CombatEventTest, NameTablesAddAMissingNameAsZero) {
    EXPECT_EQ(LookUpCombatName(CombatFactionTable(), "SWITCH"), 8u);
    EXPECT_EQ(LookUpCombatName(AttackKindTable(), "Pull"), 7u);
    EXPECT_EQ(LookUpCombatName(CombatFactionTable(), "enemy"), 0u);
    EXPECT_NE(CombatFactionTable().Find("enemy"), nullptr);
}

TEST_F(CombatEventTest, ConeReach) {
    struct Case {
        const char* what;
        float angle;
        Vector3 point;
        float radius;
        bool reached;
    };
    const Case cases[] = {
        {"distance equal to range plus radius", 45, {5, 0, 0}, 1, true},
        {"just beyond range plus radius", 45, {5.01f, 0, 0}, 1, false},
        {"beside the apex", 90, {0, 0, 0.5f}, 1, true},
        {"behind the apex below 180", 179, {-0.5f, 0, 0}, 1, false},
        {"behind the apex at 180", 180, {-0.5f, 0, 0}, 1, true},
        {"behind the apex above 180", 270, {-0.5f, 0, 0}, 1, true},
        {"outside the opening", 45, {2, 0, 3}, 0.1f, false},
        {"height is ignored", 45, {2, 7, 0}, 1, true},
        {"angle 0 reaches nothing", 0, {2, 0, 0}, 1, false},
        {"negative angle reaches nothing", -30, {2, 0, 0}, 1, false},
    };
    for (const Case& c : cases) {
        ConicAttackEvent event = cone();
        event.angle = c.angle;
        EXPECT_EQ(event.Reaches(c.point, c.radius), c.reached) << c.what;
    }
}

TEST_F(CombatEventTest, DiscReachesUpToRadiusPlusRadius) {
    const auto in = combatant("In", {3, 0, 0}, combat("ENEMY"));
    const auto out = combatant("Out", {3.01f, 0, 0}, combat("ENEMY"));
    CircularAttackEvent disc;
    disc.factionMask = CombatFaction::ENEMY;
    disc.radius = 2.0f;
    disc.Fire(system());
    EXPECT_FLOAT_EQ(of(in).Health(), 40.0f);
    EXPECT_FLOAT_EQ(of(out).Health(), 50.0f);
    // Not a player: it turns to face the centre, its knockback left as it was.
    Talvek::TransformHandle transform = of<Talvek::TransformHandle>(in);
    EXPECT_NEAR(transform.Rotation().y, -90.0f, 1e-3f);
    EXPECT_VEC3(of(in).KnockbackDirection(), Vector3(0, 0, 0));
}

TEST_F(CombatEventTest, BashThrowsTargetsToTheirSideOfTheCharge) {
    const auto left = combatant("Left", {0, 0, -1}, combat("ENEMY"));
    const auto right = combatant("Right", {0, 0, 1}, combat("ENEMY"));
    ChargerBashEvent bash;
    bash.factionMask = CombatFaction::ENEMY;
    bash.radius = 2.0f;
    bash.chargeDirection = Vector2(1, 0);
    bash.Fire(system());
    EXPECT_VEC3(of(left).KnockbackDirection(), Vector3(0, 0, -1));
    EXPECT_VEC3(of(right).KnockbackDirection(), Vector3(0, 0, 1));
}

TEST_F(CombatEventTest, EachSkipRuleSparesTheTarget) {
    struct Case {
        const char* what;
        std::function<void(Talvek::EntityHandle&)> change;
        uint32_t mask;
        bool playerSide;
    };
    const Case cases[] = {
        {"not hittable", [](Talvek::EntityHandle& e) { of(e).Hittable(0); }, CombatFaction::ENEMY, false},
        {"no health", [](Talvek::EntityHandle& e) { of(e).Health(0); }, CombatFaction::ENEMY, false},
        {"other side", [](Talvek::EntityHandle&) {}, CombatFaction::NEUTRAL, false},
        {"faction mask 0", [](Talvek::EntityHandle&) {}, 0, false},
        {"invulnerable player", [](Talvek::EntityHandle& e) { of(e).Invulnerability(1.0f); }, CombatFaction::PLAYER, true},
        {"enemy in knockback, source not the player", [](Talvek::EntityHandle& e) { of(e).KnockbackTimeLeft(0.5f); },
         CombatFaction::ENEMY, false},
        {"excluded", [](Talvek::EntityHandle& e) { of(e).VulnerabilityCode(VulnerabilityCode::E); }, CombatFaction::ENEMY,
         false},
        {"out of reach", [](Talvek::EntityHandle& e) { of<Talvek::TransformHandle>(e).Position(Vector3(20, 0, 0)); },
         CombatFaction::ENEMY, false},
    };
    for (const Case& c : cases) {
        resetWorld();
        Talvek::EntityHandle target = combatant("Target", {2, 0, 0}, combat(c.playerSide ? "PLAYER" : "ENEMY"));
        c.change(target);
        world_->Update(0.0f);
        const float before = of(target).Health();
        ConicAttackEvent event = cone(c.mask);
        EXPECT_FALSE(event.TestTargets(system())) << c.what;
        event.Fire(system());
        EXPECT_FLOAT_EQ(of(target).Health(), before) << c.what;
    }
}

TEST_F(CombatEventTest, NobodyHitsHimselfNorAnEnemyBeingBorn) {
    auto self = combatant("Self", {2, 0, 0}, combat("ENEMY"));
    auto newborn = combatant("Newborn", {2, 0, 0.5f}, combat("ENEMY"), {Record(EnemySystem::Id)});
    of<EnemyHandle>(newborn).ResetToBirth();
    ConicAttackEvent event = cone();
    event.source = self;
    event.Fire(system());
    EXPECT_FLOAT_EQ(of(self).Health(), 50.0f);
    EXPECT_FLOAT_EQ(of(newborn).Health(), 50.0f);
    // Once its tree has left Birth (and the enemy update has seen it), it can be hit.
    of<EnemyHandle>(newborn).State(EnemyState::Idle);
    world_->Update(0.0f);
    event.Fire(system());
    EXPECT_FLOAT_EQ(of(newborn).Health(), 40.0f);
}

TEST_F(CombatEventTest, BaseHitHealthGuardAndVulnerability) {
    auto guard = combatant("Guard", {2, 0, 0}, combat("ENEMY"), {Record(EnemySystem::Id)});
    of<EnemyHandle>(guard).Guard(1);
    auto immune = combatant("Immune", {2, 0, 1}, Record(combat("ENEMY")).Set("Vulnerability", Talvek::FixedString("I")));
    ConicAttackEvent event = cone();
    event.attackKind = AttackKind::Heavy;
    event.Fire(system());
    EXPECT_FLOAT_EQ(of(guard).Health(), 48.0f);   // 10 / "GuardDivision" 5
    EXPECT_EQ(of(guard).HitThisFrame(), 1);
    EXPECT_FLOAT_EQ(of(immune).Health(), 50.0f);
    EXPECT_EQ(of(immune).HitThisFrame(), 0);
    EXPECT_EQ(of(immune).ReactionCode(), 2);      // still reacts

    event.damage = -100.0f;                        // healing stops at the maximum
    event.Fire(system());
    EXPECT_FLOAT_EQ(of(guard).Health(), 50.0f);
}

TEST_F(CombatEventTest, ToleranceAbsorbsUntilExhausted) {
    auto target = combatant("Target", {2, 0, 0}, Record(combat("ENEMY")).Set("Tolerance", 3.0f));
    of(target).ReactionCode(9);
    ConicAttackEvent event = cone();
    event.attackKind = AttackKind::Light;
    event.damage = 2.0f;
    event.Fire(system());
    EXPECT_EQ(of(target).ReactionCode(), 9);
    event.Fire(system());
    EXPECT_EQ(of(target).ReactionCode(), 4);
}

TEST_F(CombatEventTest, KindSetsTheReactionCode) {
    const std::pair<int32_t, int32_t> cases[] = {
        {AttackKind::None, 9},     {AttackKind::Light, 1},     {AttackKind::Heavy, 2},
        {AttackKind::Flying, 3},   {AttackKind::Counter, 3},   {AttackKind::Entangle, 9},
        {AttackKind::Lightning, 9}, {AttackKind::Pull, 9},
    };
    auto target = combatant("Target", {2, 0, 0}, combat("ENEMY", 1e6f));
    for (const auto& [kind, code] : cases) {
        of(target).ReactionCode(9);
        ConicAttackEvent event = cone();
        event.attackKind = kind;
        event.Fire(system());
        EXPECT_EQ(of(target).ReactionCode(), code) << "kind " << kind;
    }
}

TEST_F(CombatEventTest, ConeHitSparksOnTheSurfaceAndKnocksAwayFromTheApex) {
    auto effects = make("Effects", {transformAt({0, 0, 0}), Record(EffectSetSystem::Id)});
    for (int n = 0; n < 4; ++n) {
        make("Effect" + std::to_string(n), {transformAt({0, 0, 0})}, effects.Handle());
    }
    static_cast<EffectSetSystem*>(world_->SystemByType(EffectSetSystem::Id))->AwakeAllComponents();
    auto attacker = combatant("Attacker", {0, 0, 0}, combat("PLAYER"));
    auto target = combatant("Target", {3, 0, 0}, combat("ENEMY"));
    ConicAttackEvent event = cone();
    event.source = attacker;
    event.Fire(system());
    // Both centres at YCenter 0.5; the spark faces the attacker, one radius from the target.
    EXPECT_VEC3(of<Talvek::TransformHandle>(effects.Child(0)).WorldPosition(), Vector3(2, 0.5f, 0));
    EXPECT_VEC3(of(target).KnockbackDirection(), Vector3(1, 0, 0));
}

TEST_F(CombatEventTest, AListenerAddedDuringTheCallRunsInThatPass) {
    auto target = combatant("Target", {2, 0, 0}, combat("ENEMY"));
    struct Counter {
        DelegateList* list = nullptr;
        int first = 0;
        int second = 0;
        void First(void*) {
            ++first;
            list->Add(DelegateList::Listener::FromMethod<Counter, &Counter::Second>(this));
        }
        void Second(void*) { ++second; }
    } counter;
    counter.list = &of(target).HitListeners();
    counter.list->Add(DelegateList::Listener());   // an empty listener is skipped
    counter.list->Add(DelegateList::Listener::FromMethod<Counter, &Counter::First>(&counter));
    ConicAttackEvent event = cone();
    event.Fire(system());
    EXPECT_EQ(counter.first, 1);
    EXPECT_EQ(counter.second, 1);
}

}  // namespace
}  // namespace Quillmoor::Testing
