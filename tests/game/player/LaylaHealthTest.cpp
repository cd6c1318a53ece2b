// The player's hurt and death in a world built in code: light, heavy and flying hits, the
// heavy-hit tolerance, the invulnerability switch, a cinematic freeze holding health, the
// death's slow motion and its hazard respawn.
#include <gtest/gtest.h>

#include "engine/app/Game.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

// A hit is seen by the health step, after the machine's update: its state follows at the end of
// the next frame's update, so checks look two frames on.
class LaylaHealthTest : public LaylaFixture {
protected:
    void SetUp() override {
        LaylaFixture::SetUp();
        makePlayer({5, 0, 5});
        frames(2);
    }
};

TEST_F(LaylaHealthTest, ALightHitFlinchesForATenthOfASecond) {
    hit(5, 1);
    frames(2);
    EXPECT_EQ(state(), PlayerState::Flinch);
    EXPECT_FLOAT_EQ(combat().Health(), 95.0f);
    frames(8);
    EXPECT_EQ(state(), PlayerState::Idle);
    EXPECT_EQ(combat().ReactionCode(), 0) << "the flinch's exit clears the reaction";
}

TEST_F(LaylaHealthTest, ThreeHeavyHitsOfFourBreakTheToleranceOnTheThird) {
    for (int n = 1; n <= 3; ++n) {
        hit(4, 2);
        frames(2);
        EXPECT_EQ(state(), n < 3 ? PlayerState::Idle : PlayerState::Flinch) << "hit " << n;
    }
    EXPECT_FLOAT_EQ(layla().Record().heavyHitTolerance, 9.0f) << "refilled when it broke";
    frames(25);
    EXPECT_EQ(state(), PlayerState::Flinch) << "0.5 s";
    frames(10);
    EXPECT_EQ(state(), PlayerState::Idle);
}

TEST_F(LaylaHealthTest, AFlyingHitThrowsHerBackAlongItsDirectionInvulnerable) {
    hit(10, 3, Vector3(0, 0, 1));
    frames(2);
    ASSERT_EQ(state(), PlayerState::KnockedBack);
    EXPECT_VEC3(velocity(), Vector3(0, 0, 2.5f));
    EXPECT_FLOAT_EQ(combat().Invulnerability(), 1.0f);
    frames(24);
    EXPECT_VEC3(velocity(), Vector3(0, 0, 0));   // thrown for 0.4 s only
    EXPECT_EQ(layla().Record().animationState, 7u);
    frames(55);
    EXPECT_EQ(state(), PlayerState::Idle) << "1.3 s in all";
    EXPECT_FLOAT_EQ(combat().Invulnerability(), 0.0f);
}

TEST_F(LaylaHealthTest, TheInvulnerableSwitchRefillsAndAFreezeHoldsHealth) {
    LaylaSystem::Invulnerable(true);
    hit(30, 1);
    frames(2);
    EXPECT_EQ(state(), PlayerState::Flinch) << "a hit still flinches";
    EXPECT_FLOAT_EQ(combat().Health(), 100.0f);
    LaylaSystem::Invulnerable(false);
    frames(10);

    // A cinematic freeze: even a deadly hit leaves the sampled health, and she lives.
    layla().Record().movementFrozen = 1;
    frames(2);
    hit(200, 2);
    frames(1);
    EXPECT_FLOAT_EQ(combat().Health(), 100.0f);
    frames(3);
    EXPECT_NE(state(), PlayerState::Death);
}

TEST_F(LaylaHealthTest, PoisonTakesHealthPerSecondWithoutAFlinch) {
    layla().Record().damageOverTime = {1u, 10.0f, 0.5f};
    frames(40);
    EXPECT_NEAR(combat().Health(), 95.0f, 0.2f);
    EXPECT_EQ(state(), PlayerState::Idle);
    EXPECT_EQ(layla().Record().damageOverTime.flags & 1u, 0u) << "off once its time ran out";
}

TEST_F(LaylaHealthTest, AHazardRespawnAfterDeathLosesTenHealthOrEndsTheGame) {
    layla().FallToRespawn(Vector3(1, 0, 1));
    frames(2);
    ASSERT_EQ(state(), PlayerState::Death);
    frames(31);
    EXPECT_NEAR(Talvek::Game::Instance().TimeMultiplier(), 0.3f, 1e-3f) << "slow motion within half a second";
    frames(100);
    EXPECT_EQ(state(), PlayerState::Idle);
    EXPECT_FLOAT_EQ(Talvek::Game::Instance().TimeMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(combat().Health(), 90.0f);
    EXPECT_NEAR(position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(position().z, 1.0f, 1e-3f);
    EXPECT_EQ(layla().Record().respawnState, 0u);

    combat().Health(8.0f);
    frames(1);
    layla().FallToRespawn(Vector3(9, 0, 9));
    EXPECT_EQ(layla().Record().respawnState, 0u) << "8 health cannot pay for a respawn";
    frames(2 * 60 + 10);
    EXPECT_NEAR(position().x, 1.0f, 1e-3f) << "not respawned: the game is over";
}

}  // namespace
}  // namespace Quillmoor::Testing
