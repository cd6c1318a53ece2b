/*
 * Checks how damage to the boss's head is passed on. The tests lower the head's health directly,
 * run a frame, and read the outcome from both combat components: the head is refilled, and its
 * loss times the damage multiplier comes off the boss. Further tests cover the upper bound of the
 * boss's health, opening and closing the head, and a head whose parent is no boss.
 */
#include "game/enemies/Boss1HeadSystem.h"

#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"
#include "tests/game/enemies/Boss1Fixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;

class Boss1HeadSystemTest : public Boss1Fixture {
protected:
    void SetUp() override {
        Boss1Fixture::SetUp();
        arena();
    }
    // The head is looked up by position, as the guardian's third child, so the fixture must keep
    // its order of children.
    CombatHandle head() const { return handleOf<CombatHandle>(child(2)); }
    // Takes that much from the head's health, as a blow does.
    void strikeHead(float damage) {
        CombatHandle h = head();
        h.Health(h.Health() - damage);
    }
};

TEST_F(Boss1HeadSystemTest, AHeadBlowCostsTheBossItsMultipleAndTheHeadStaysWhole) {
    guardian();
    tick();
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(child(2)).Position(), Vector3(0, 0, -1.3f));
    strikeHead(2.0f);
    frame();
    EXPECT_FLOAT_EQ(head().Health(), 10.0f);
    const CombatHandle bossCombat = boss().Combat();
    // The loss of 2 counts fivefold here: 100 - 2 * 5 = 90.
    EXPECT_FLOAT_EQ(bossCombat.Health(), 90.0f);
    EXPECT_EQ(bossCombat.ReactionCode(), 1);   // the boss's next update flashes and groans
    EXPECT_FLOAT_EQ(boss().HeadHitTimer(), 0.7f);
    frame();
    EXPECT_EQ(bossCombat.ReactionCode(), 0);
}

TEST_F(Boss1HeadSystemTest, BlowsOfOneFrameAreOneLossAndDoNotProlongTheHeadHitTimer) {
    guardian();
    tick();
    boss().HeadHitTimer(0.3f);
    strikeHead(1.0f);
    strikeHead(1.5f);
    frame();
    // 1.0 and 1.5 add up to one loss of 2.5, and 100 - 2.5 * 5 = 87.5.
    EXPECT_FLOAT_EQ(boss().Combat().Health(), 87.5f);
    // A running timer is left alone by the blow: it counts down by one frame instead of going back
    // to 0.7.
    EXPECT_NEAR(boss().HeadHitTimer(), 0.3f - 1.0f / 60.0f, 1e-5f);
    // Healing above "Health" is no loss: nothing reaches the boss.
    CombatHandle h = head();
    h.Health(12.0f);
    frame();
    EXPECT_FLOAT_EQ(head().Health(), 12.0f);
    EXPECT_FLOAT_EQ(boss().Combat().Health(), 87.5f);
}

TEST_F(Boss1HeadSystemTest, TheBossNeverRisesAboveItsHealth) {
    guardian();
    tick();
    // A negative multiplier would heal the boss: it stops at its "Health".
    Boss1HeadHandle handle = handleOf<Boss1HeadHandle>(child(2));
    ASSERT_TRUE(handle.Exists());
    handle.DamageMultiplier(-5.0f);
    strikeHead(2.0f);
    frame();
    // Without the upper bound the negative multiplier would give 100 + 2 * 5 = 110.
    EXPECT_FLOAT_EQ(boss().Combat().Health(), 100.0f);
}

TEST_F(Boss1HeadSystemTest, OpeningTheHeadMakesItVulnerableAndSolid) {
    guardian();
    tick();
    const Boss1HeadHandle handle = handleOf<Boss1HeadHandle>(child(2));
    KinematicBody* body = handleOf<KinematicBodyHandle>(child(2)).Body();
    ASSERT_NE(body, nullptr);
    const unsigned layers = PhysicsBody::CollisionLayer0 | PhysicsBody::CollisionLayerEnemy;
    handle.Vulnerable(true);
    EXPECT_EQ(head().VulnerabilityCode(), VulnerabilityCode::V);
    // Comparing with the whole mask demands both layer bits; a plain non-zero test would pass with
    // only one.
    EXPECT_EQ(body->flags_ & layers, layers);
    handle.Vulnerable(false);
    EXPECT_EQ(head().VulnerabilityCode(), VulnerabilityCode::E);
    EXPECT_EQ(body->flags_ & layers, 0u);
}

TEST_F(Boss1HeadSystemTest, AHeadWithoutABossKeepsItsLossToItself) {
    const EntityHandle parent = make("Statue", {transformAt({3, 0, 3}), combat("ENEMY", 100.0f)});
    const EntityHandle lone = make("Head", {transformAt({0, 0, 0}), combat("ENEMY", 10.0f),
                                            Record(KinematicBodySystem::Id).Set("Mass", 0.0f), Record(Boss1HeadSystem::Id)},
                                   parent.Handle());
    EXPECT_FALSE(handleOf<Boss1HeadHandle>(lone).Boss().Exists());
    CombatHandle h = handleOf<CombatHandle>(lone);
    h.Health(4.0f);
    frame();
    // The parent has combat health but no boss component, so the 6 lost points go nowhere while
    // the head still refills from 4 to 10.
    EXPECT_FLOAT_EQ(h.Health(), 10.0f);
    EXPECT_FLOAT_EQ(handleOf<CombatHandle>(parent).Health(), 100.0f);
}

}  // namespace
}  // namespace Quillmoor::Testing
