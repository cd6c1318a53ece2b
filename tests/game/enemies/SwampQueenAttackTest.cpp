/*
 * Forces the swamp queen into one attack at a time and checks what it leaves behind: summoned
 * entities, player health, beam sound and the state that follows. A test builds its arena first,
 * enters the state through attack(), then steps 1/60 s frames and counts entities by name. The
 * arena's summons are bare concepts, so their number and positions come from the queen alone.
 * Frame counts stop slightly before and after a time limit, so the exact frame on which it falls
 * does not matter.
 */
#include <cmath>

#include "game/combat/SpellEvents.h"
#include "game/enemies/SwampQueenSystem.h"
#include "tests/game/enemies/SwampFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;
namespace S = SwampQueenState;

class SwampQueenAttackTest : public SwampFixture {
protected:
    // Starts an attack state straight away (its enter runs at the next update).
    void attack(int state) {
        queen().Machine().ChangeState(state);
        frame(DT);
        seam();
        // A failed assert returns from this helper alone; the calling test goes on.
        ASSERT_EQ(queenState(), state);
    }
    std::size_t count(const std::string& name) { return named(name).size(); }
    float playerHealth() const { return of(player_).Health(); }
};

TEST_F(SwampQueenAttackTest, EggsGoToTheThreeNearestLocationsBeyondAFifthOfAUnit) {
    // The player stands on location 0; 1 to 4 lie at growing distances, 5 farthest.
    arena({}, {{10, 1, 4}, {10, 1, 5}, {12, 1, 4}, {10, 1, 7.5f}, {14, 1, 4}, {19, 1, 19}});
    attack(S::Eggs);
    // From the player at (10, 1, 4) the distances are 0, 1, 2, 3.5, 4 and about 17.5, so index 0
    // is too near and 4 and 5 are beyond the three nearest.
    EXPECT_EQ(queen().EggTargets(), (std::vector<int32_t>{1, 2, 3}));
    // One egg at the first update, then every 0.2 s; the third ends the volley.
    frames(1);
    EXPECT_EQ(count("LeaperEgg"), 1u);
    frames(12);
    EXPECT_EQ(count("LeaperEgg"), 2u);
    frames(12);
    EXPECT_EQ(count("LeaperEgg"), 3u);
    // The frame of the third egg may already have carried the machine past the volley, so the
    // states that can follow are accepted too.
    EXPECT_TRUE(queenState() == S::AttackDone || queen().PendingState() == S::AttackDone || queenState() == S::Idle ||
                queenState() == S::BetweenAttacks);
}

TEST_F(SwampQueenAttackTest, FewerQualifyingLocationsThrowFewerEggs) {
    arena({}, {{10, 1, 4}, {10, 1, 6}, {12, 1, 4}});
    attack(S::Eggs);
    EXPECT_EQ(queen().EggTargets().size(), 2u);
    frames(30);
    EXPECT_EQ(count("LeaperEgg"), 2u);
}

TEST_F(SwampQueenAttackTest, NoQualifyingLocationEndsTheVolleyWithoutEggs) {
    arena({}, {{10, 1, 4}});
    attack(S::Eggs);
    // The sole location is at the player's own position, distance 0.
    EXPECT_TRUE(queen().EggTargets().empty());
    frames(2);
    EXPECT_EQ(count("LeaperEgg"), 0u);
    EXPECT_NE(queenState(), S::Eggs);
}

TEST_F(SwampQueenAttackTest, RocksFallFromTwoToSevenSecondsAboveEggLocations) {
    arena();
    attack(S::RockRain);
    frames(119);
    EXPECT_EQ(count("RockRain"), 0u);
    EXPECT_EQ(queenSystem().AnimState(), 7);
    frames(2);
    EXPECT_EQ(queenSystem().AnimState(), 8);
    // 119 + 2 + 295 = 416 frames, about 6.93 s, is still inside the attack; ten more make 7.1 s.
    frames(5 * 60 - 5);
    EXPECT_EQ(queenState(), S::RockRain);
    frames(10);
    EXPECT_NE(queenState(), S::RockRain);
    const auto rocks = named("RockRain");
    // 18 to 21 rocks in five seconds is roughly one each quarter second.
    EXPECT_GE(rocks.size(), 18u);
    EXPECT_LE(rocks.size(), 21u);
    const auto eggs = defaultEggs();
    for (const auto& rock : rocks) {
        const Vector3 at = handleOf<Talvek::TransformHandle>(rock).Position();
        // The locations lie at y = 1, so a rock starts 5 units above its location.
        EXPECT_FLOAT_EQ(at.y, 6.0f);
        EXPECT_TRUE(std::any_of(eggs.begin(), eggs.end(), [&](const Vector3& e) { return e.x == at.x && e.z == at.z; }));
    }
}

TEST_F(SwampQueenAttackTest, RockRainWithoutLocationsDropsNothing) {
    arena({}, {});
    attack(S::RockRain);
    frames(7 * 60 + 2);
    EXPECT_EQ(count("RockRain"), 0u);
    EXPECT_NE(queenState(), S::RockRain);
}

TEST_F(SwampQueenAttackTest, SpikesRiseEveryTenthFromTwoSecondsAndAHitEndsThemEarly) {
    arena();
    attack(S::Spikes);
    frames(119);
    EXPECT_EQ(count("SwampQueenSpike"), 0u);
    frames(60);
    // 179 frames are about 2.98 s, which leaves 0.98 s of spikes at 0.1 s each: nine or ten, with
    // one to spare on both sides.
    const std::size_t before = count("SwampQueenSpike");
    EXPECT_GE(before, 8u);
    EXPECT_LE(before, 11u);
    for (const auto& spike : named("SwampQueenSpike")) {
        EXPECT_VEC3(handleOf<Talvek::TransformHandle>(spike).Position(), Vector3(10, 1, 4));   // under the player
    }
    queen().StateTimer(5.0f);   // what a spike's hit does
    frames(1);
    EXPECT_NE(queenState(), S::Spikes);
    EXPECT_LE(count("SwampQueenSpike"), before + 1);   // at most the one whose interval was up
}

TEST_F(SwampQueenAttackTest, MothsComeForTwoAndAHalfSecondsNearTheQueen) {
    arena();
    attack(S::Moths);
    frames(160);
    EXPECT_NE(queenState(), S::Moths);
    const auto moths = named("ToxicMoth");
    // 160 frames last 2.67 s, past the attack's end; 11 to 13 moths in 2.5 s is about one per 0.2
    // s.
    EXPECT_GE(moths.size(), 11u);
    EXPECT_LE(moths.size(), 13u);
    for (const auto& moth : moths) {
        const Vector3 at = handleOf<Talvek::TransformHandle>(moth).Position();
        // The offset is at most 0.1 on each axis; the extra 0.0001 absorbs float rounding.
        EXPECT_LE(std::fabs(at.x - 10.0f), 0.1001f);
        EXPECT_LE(std::fabs(at.z - 10.0f), 0.1001f);
    }
}

TEST_F(SwampQueenAttackTest, TheBeamHitsInFrontAndBehindButNotARollingPlayer) {
    struct Case {
        const char* what;
        Vector3 player;
        bool roll;
        bool hit;
    } cases[] = {{"front", {10, 1, 4}, false, true}, {"behind", {10, 1, 15}, false, true}, {"rolling", {10, 1, 4}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        arena();
        movePlayer(c.player);
        // The roll has to be under way before the beam starts, hence its own frame and check.
        if (c.roll) {
            layla().ChangeState(PlayerState::Roll);
            frame(DT);
            ASSERT_EQ(layla().State(), PlayerState::Roll);
        }
        attack(S::Beam);
        frame(DT);
        EXPECT_EQ(playerHealth() < 100.0f, c.hit);
        // A hit also ends the beam state, while a miss leaves it running.
        EXPECT_EQ(queenState() == S::Beam, !c.hit);
        // Each case needs a fresh world with full health; the last SetUp leaves one for the
        // framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(SwampQueenAttackTest, ABeamThatTimesOutKeepsItsSoundAlive) {
    arena();
    movePlayer({16, 1, 10});   // off her line while the ball waits
    attack(S::BallReady);
    ASSERT_TRUE(runUntilState(S::Beam, 200));
    EXPECT_EQ(queen().BeamSound().Active(), 1);
    // 170 degrees round from her facing (-z): she turns toward the player, the long way to
    // the line, at 30 degrees per second.
    queenTransform().Rotation(Vector3(0, 0, 0));
    queenTransform().RecomputeWorld();
    const float a = 170.0f * 3.1415927f / 180.0f;
    // With a = 170 degrees this is about (9.48, 1, 12.95), 3 units away and 10 degrees off the
    // line behind her, which the beam also hits; turning the long way moves that rear line away
    // from the player.
    movePlayer({10.0f - 3.0f * std::sin(a), 1.0f, 10.0f - 3.0f * std::cos(a)});
    // At 30 degrees per second five seconds turn her 150 degrees, still 20 short of the player.
    frames(5 * 60 - 5);
    EXPECT_EQ(queenState(), S::Beam);
    frames(6);
    EXPECT_NE(queenState(), S::Beam);
    EXPECT_FLOAT_EQ(playerHealth(), 100.0f);
    EXPECT_EQ(queen().BeamSound().Active(), 1);
}

TEST_F(SwampQueenAttackTest, LightningStrikesTheBallOnlyWhileItIsReady) {
    arena();
    // Child 1 is the rig and its child 0 the ball; invoking the ball's listeners directly stands
    // in for a spell's collision.
    CombatHandle ball = of(queenEntity_.Child(1).Child(0));
    LightningSpellEvent lightning;
    SlashSpellEvent slash;
    queen().Machine().ChangeState(S::Idle);
    frames(2);
    ball.HitListeners().Invoke(&lightning);
    frames(1);
    EXPECT_EQ(queenState(), S::Idle);
    attack(S::BallReady);
    frames(2);
    ball.HitListeners().Invoke(&slash);   // not lightning: nothing
    frames(1);
    EXPECT_EQ(queenState(), S::BallReady);
    ball.HitListeners().Invoke(&lightning);
    frames(1);
    EXPECT_EQ(queenState(), S::Sinking);
    // Unlike a beam that times out, a struck ball leaves the sound off.
    EXPECT_EQ(queen().BeamSound().Active(), 0);
    EXPECT_FALSE(queen().BallStrikable());
}

}  // namespace
}  // namespace Quillmoor::Testing
