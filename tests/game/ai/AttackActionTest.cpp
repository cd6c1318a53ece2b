#include <algorithm>
#include <cmath>

#include "game/ai/AttackActions.h"
#include "game/movement/SteeringSystem.h"
#include "game/combat/EntangleSystem.h"
#include "game/enemies/ChargerSystem.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/ai/ActionFixture.h"

namespace Quillmoor::Testing {
namespace {

using Results = std::vector<int>;
using Talvek::Vector3;

class AttackActionTest : public ActionFixture {
protected:
    // An enemy of the ENEMY side with the components its attack nodes use, at the position
    // and yaw (degrees).
    Talvek::EntityHandle grunt(const Vector3& at, float yaw = 0.0f, std::vector<Record> extras = {}) {
        std::vector<Record> records{Record(EnemySystem::Id), Record(StatusEffectSystem::Id), Record(BehaviorTreeSystem::Id)};
        records.insert(records.end(), extras.begin(), extras.end());
        if (std::none_of(extras.begin(), extras.end(), [](const Record& r) { return r.Type() == KinematicBodySystem::Id; })) {
            records.push_back(Record(KinematicBodySystem::Id));
        }
        auto entity = combatant("Grunt", at, combat("ENEMY", 50.0f, 0.5f), records);
        handleOf<Talvek::TransformHandle>(entity).Rotation({0, yaw, 0});
        world_->Update(0.0f);
        return entity;
    }
    Talvek::EntityHandle player(const Vector3& at) { return combatant("Player", at, combat("PLAYER", 20.0f, 0.5f)); }
    static Vector3 velocity(const Talvek::EntityHandle& entity) { return handleOf<KinematicBodyHandle>(entity).Body()->velocity_; }
};

TEST_F(AttackActionTest, TheConeSwingHitsTheTargetsSideAlongTheFacing) {
    auto owner = grunt({0, 0, 0});   // faces -Z
    auto front = player({0, 0, -0.8f});
    EnemyHandle enemy = handleOf<EnemyHandle>(owner);
    auto swing = action("A_ExecuteAttackEnemy", owner, {{"Damage", "3"}, {"Range", "1"}});
    EXPECT_EQ(swing->Execute(0), StatusError);   // nobody engaged yet
    enemy.Target(front);
    EXPECT_EQ(swing->Execute(0), StatusSuccess);
    EXPECT_FLOAT_EQ(of(front).Health(), 17.0f);
    EXPECT_FLOAT_EQ(of(owner).Health(), 50.0f);

    handleOf<Talvek::TransformHandle>(owner).Rotation({0, 180, 0});   // her behind it now
    world_->Update(0.0f);
    EXPECT_EQ(swing->Execute(0), StatusSuccess);
    EXPECT_FLOAT_EQ(of(front).Health(), 17.0f);
}

TEST_F(AttackActionTest, ChargeSetUpEngagesTheNamedTarget) {
    auto owner = grunt({0, 0, 0});
    auto target = player({3, 0, 4});
    EXPECT_EQ(action("A_ExecuteChargeEnemy", owner, {{"Target", "Nobody"}})->Execute(0), StatusError);
    EXPECT_EQ(action("A_ExecuteChargeEnemy", owner, {{"Range", "14"}})->Execute(0), StatusSuccess);
    EnemyHandle enemy = handleOf<EnemyHandle>(owner);
    EXPECT_EQ(enemy.Target(), target);
    EXPECT_VEC3(enemy.TargetDirection(), Vector3(0.6f, 0, 0.8f));
    EXPECT_FLOAT_EQ(enemy.Speed(), 7.0f);
    EXPECT_FLOAT_EQ(enemy.ChargeTimer(), 2.0f);
}

TEST_F(AttackActionTest, LeapCoversAtMostItsLengthOnAnArcAndLandsWithADiscHit) {
    struct Case {
        float targetX;
        Keys keys;
        float flight;
    } cases[] = {
        {10.0f, {}, 6.0f},                      // 10 - 0.5 - 0.5, at most 6
        {3.0f, {}, 2.0f},
        {3.0f, {{"Speed", "2"}}, 1.0f},
        {1.0f, {}, 0.0f},                       // no room: starts over every run
        {3.0f, {{"Speed", "0"}}, 0.0f},         // no speed: the same, no NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetX);
        resetWorld();
        auto owner = grunt({0, 0, 0});
        auto target = player({c.targetX, 0, 0});
        EnemyHandle enemy = handleOf<EnemyHandle>(owner);
        enemy.Target(target);
        enemy.TargetPosition({c.targetX, 0, 0});
        enemy.TargetDirection({1, 0, 0});
        auto leap = action<ExecuteLeapEnemyAction>("A_ExecuteLeapEnemy", owner, c.keys);
        EXPECT_EQ(leap->Execute(0.5f), StatusFailure);
        EXPECT_FLOAT_EQ(leap->totalTime_, c.flight);
        EXPECT_EQ(leap->Execute(0.5f), StatusFailure);
        EXPECT_FALSE(std::isnan(handleOf<Talvek::TransformHandle>(owner).Position().y));
    }

    resetWorld();
    auto owner = grunt({0, 0, 0});
    auto target = player({3, 0, 0});
    EnemyHandle enemy = handleOf<EnemyHandle>(owner);
    enemy.Target(target);
    enemy.TargetPosition({3, 0, 0});
    enemy.TargetDirection({1, 0, 0});
    auto leap = action("A_ExecuteLeapEnemy", owner, {{"Height", "2"}, {"Damage", "4"}, {"Radius", "1"}});
    EXPECT_EQ(leap->Execute(0.0f), StatusFailure);   // 2 s
    EXPECT_EQ(leap->Execute(1.0f), StatusFailure);   // half time: the top of the arc
    EXPECT_NEAR(handleOf<Talvek::TransformHandle>(owner).Position().y, 2.0f, 1e-5f);
    EXPECT_VEC3(velocity(owner), Vector3(1, 0, 0));
    handleOf<Talvek::TransformHandle>(owner).Position({2, 2, 0});   // where the body took it
    world_->Update(0.0f);
    EXPECT_EQ(leap->Execute(1.0f), StatusSuccess);
    EXPECT_NEAR(handleOf<Talvek::TransformHandle>(owner).Position().y, 0.0f, 1e-5f);
    EXPECT_VEC3(velocity(owner), Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(of(target).Health(), 16.0f);
}

TEST_F(AttackActionTest, FlinchLoadsTheKnockbackWhichPushesUntilItsTimeIsUsed) {
    auto owner = grunt({0, 0, 0}, 0, {Record(SteeringSystem::Id)});
    CombatHandle c = of(owner);
    c.ReactionCode(2);
    c.KnockbackDirection({0, 0, 1});
    EXPECT_EQ(action("A_ExecuteFlinchEnemy", owner, {{"KnockbackDistance", "2"}, {"KnockbackDuration", "0.5"},
                                                    {"StunDuration", "1.5"}})->Execute(0), StatusSuccess);
    EXPECT_EQ(c.ReactionCode(), 0);
    EXPECT_FLOAT_EQ(c.KnockbackSpeed(), 4.0f);
    EXPECT_FLOAT_EQ(c.StunTime(), 1.5f);
    auto knockback = action("A_ExecuteKnockbackEnemy", owner);
    EXPECT_EQ(knockback->Execute(0.25f), StatusFailure);
    EXPECT_VEC3(velocity(owner), Vector3(0, 0, 4));
    EXPECT_EQ(knockback->Execute(0.25f), StatusSuccess);
    EXPECT_VEC3(velocity(owner), Vector3(0, 0, 0));

    // No duration: no knockback and a speed of 0, not a division by zero.
    EXPECT_EQ(action("A_ExecuteFlinchEnemy", owner, {{"KnockbackDistance", "2"}})->Execute(0), StatusSuccess);
    EXPECT_FLOAT_EQ(c.KnockbackSpeed(), 0.0f);
    handleOf<KinematicBodyHandle>(owner).Velocity({1, 0, 0});
    EXPECT_EQ(knockback->Execute(0.25f), StatusSuccess);
    EXPECT_VEC3(velocity(owner), Vector3(0, 0, 0));

    // A pull in progress moves the body itself.
    handleOf<StatusEffectHandle>(owner).PullTimeLeft(1.0f);
    handleOf<KinematicBodyHandle>(owner).Velocity({1, 0, 0});
    EXPECT_EQ(knockback->Execute(0.25f), StatusSuccess);
    EXPECT_VEC3(velocity(owner), Vector3(1, 0, 0));
}

TEST_F(AttackActionTest, LightningHoldsTheShockAndDeathCallsTheKillListeners) {
    auto owner = grunt({0, 0, 0});
    StatusEffectHandle status = handleOf<StatusEffectHandle>(owner);
    status.Flags(StatusEffectFlags::Lightning | StatusEffectFlags::Pull);
    handleOf<KinematicBodyHandle>(owner).Velocity({1, 0, 0});
    EXPECT_EQ(action("A_ExecuteLightningEnemy", owner, {{"Duration", "9"}})->Execute(0), StatusSuccess);
    EXPECT_EQ(status.Flags(), StatusEffectFlags::InLightning | StatusEffectFlags::Pull);
    EXPECT_VEC3(velocity(owner), Vector3(0, 0, 0));

    int calls = 0;
    of(owner).KillListeners().Add(DelegateList::Listener(&calls, [](void* counter, void*) { ++*static_cast<int*>(counter); }));
    handleOf<KinematicBodyHandle>(owner).Body()->mass_ = 0.0f;
    EXPECT_EQ(action("A_KillEnemy", owner)->Execute(0), StatusSuccess);
    EXPECT_EQ(handleOf<EnemyHandle>(owner).State(), EnemyState::Death);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(handleOf<KinematicBodyHandle>(owner).Body()->mass_, 1.0f);
}

TEST_F(AttackActionTest, EntangleReplacesTheRootsThatHoldTheEnemyAndDeathReleasesThem) {
    shelve({{"EntanglingRoots", {transformAt({0, 0, 0}), Record(EntangleSystem::Id)}}});
    auto owner = grunt({2, 0, 3}, 0, {Record(SteeringSystem::Id)});
    StatusEffectHandle status = handleOf<StatusEffectHandle>(owner);
    auto entangle = action("A_ExecuteEntangleEnemy", owner, {{"EntangleDuration", "2"}, {"EntangleScale", "1.5"}});
    std::vector<Talvek::EntityHandle> grown;
    for (int n = 0; n < 2; ++n) {
        status.Flags(StatusEffectFlags::Entangle);
        handleOf<KinematicBodyHandle>(owner).Velocity({1, 0, 0});
        EXPECT_EQ(entangle->Execute(0), StatusSuccess);
        EXPECT_EQ(status.Flags(), StatusEffectFlags::InEntangle);
        EXPECT_FLOAT_EQ(status.EntangleTime(), 2.0f);
        EXPECT_VEC3(velocity(owner), Vector3(0, 0, 0));
        const PhysicsBody& body = *handleOf<KinematicBodyHandle>(owner).Body();
        EXPECT_EQ(body.mass_, 0.0f);
        EXPECT_TRUE(body.Has(PhysicsBody::MovingStaticBody));
        grown.push_back(status.RootsLink());
        EntangleHandle roots = handleOf<EntangleHandle>(grown.back());
        ASSERT_TRUE(roots.Exists());
        EXPECT_EQ(roots.Entity(), int32_t(owner.Handle()));
        EXPECT_FLOAT_EQ(roots.Duration(), 2.0f);
        EXPECT_VEC3(handleOf<Talvek::TransformHandle>(grown.back()).Position(), Vector3(2, 0, 3));
        EXPECT_VEC3(handleOf<Talvek::TransformHandle>(grown.back()).Scale(), Vector3(1.5f, 1.5f, 1.5f));
    }
    // The second hold released the first roots before it grew its own.
    EXPECT_NE(handleOf<EntangleHandle>(grown[0]).State(), handleOf<EntangleHandle>(grown[1]).State());
    const int32_t holding = handleOf<EntangleHandle>(grown[1]).State();
    EXPECT_EQ(action("A_KillEnemy", owner)->Execute(0), StatusSuccess);
    EXPECT_NE(handleOf<EntangleHandle>(grown[1]).State(), holding);
    EXPECT_EQ(handleOf<EntangleHandle>(grown[1]).State(), handleOf<EntangleHandle>(grown[0]).State());
}

TEST_F(AttackActionTest, ChargerAcceleratesOnConsecutiveTicksAndStopsAtAWall) {
    walledMap();
    // Yaw 90 faces +X, toward the wall at x = 4.
    auto owner = grunt({2.5f, 0, 4}, 90.0f, {Record(ColliderSphereSystem::Id).Set("Radius", 0.25f),
                                              Record(KinematicBodySystem::Id).Set<uint8_t>("CollisionLayerEnvironment", 1),
                                              Record(ChargerSystem::Id).Set("IsMounted", uint32_t(1))});
    auto charge = action("A_ChargerCharge", owner, {{"Velocity", "4"}, {"AccelerationTime", "0.5"}});
    std::vector<float> speeds;
    Results results;
    frame(0.1f);
    for (int n = 0; n < 12 && (results.empty() || results.back() == StatusFailure); ++n) {
        results.push_back(charge->Execute(0.1f));
        speeds.push_back(velocity(owner).x);
        frame(0.1f);
    }
    const float full = 4.0f;
    EXPECT_NEAR(speeds[0], full * 0.008f, 1e-4f);   // (0.1 / 0.5)^3
    EXPECT_NEAR(speeds[1], full * 0.064f, 1e-4f);
    EXPECT_NEAR(speeds[4], full, 1e-4f);
    // It runs until the frame after its body met the wall at x = 4 (by then past x = 3.7).
    EXPECT_EQ(results.back(), StatusSuccess) << testing::PrintToString(results);
    EXPECT_GE(results.size(), 8u);
    EXPECT_GT(handleOf<Talvek::TransformHandle>(owner).Position().x, 3.5f);
    EXPECT_LT(handleOf<Talvek::TransformHandle>(owner).Position().x, 3.76f);

    // A frame without a run restarts the charge from standstill.
    frame(0.1f);
    EXPECT_EQ(charge->Execute(0.1f), StatusFailure);
    EXPECT_NEAR(velocity(owner).x, full * 0.008f, 1e-4f);

    EXPECT_EQ(action("A_ChargerMounted", owner)->Execute(0), StatusSuccess);
    EXPECT_EQ(action("A_ChargerMounted", player({0, 0, 0}))->Execute(0), StatusFailure);
}

}  // namespace
}  // namespace Quillmoor::Testing
