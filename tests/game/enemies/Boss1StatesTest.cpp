/*
 * Exercises the boss's state machine at two levels. The table test puts the boss and the player in
 * place, sets the inputs of one state function, calls it once through the state table and compares
 * the state it moves to. The other tests mostly start a state and let whole updates run, to check
 * sequences such as the arm being caught, the roar that summons saplings, the stomp and the
 * boulder. Random choices are made repeatable by seeding the shared generator, so the order of
 * seeding and updating matters.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "engine/graphics/render/ModelSystem.h"
#include "game/enemies/Boss1States.h"
#include "game/enemies/Boss1System.h"
#include "tests/game/enemies/Boss1Fixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
namespace S = Boss1State;

// Lies outside the range of a draw and so marks cases whose outcome needs no particular random
// number; the generator is then left unseeded.
constexpr float NO_DRAW = -1.0f;
// Marks cases in which the stored next state is not compared.
constexpr int32_t ANY = -100;

// The smallest seed whose first draw of Math::Random(0, 1) lies within 0.002 of r.
unsigned seedFor(float r) {
    // The search has no upper limit, so r must lie within the range of a draw or it never returns.
    // The window of 0.002 is narrower than the distance of the tested values from their
    // thresholds: for 0.49 the draw lies between 0.488 and 0.492, still below a split at 0.5.
    for (unsigned seed = 1;; ++seed) {
        Talvek::Random g(seed);
        if (std::fabs(float(g.Next()) / float(Talvek::Random::MAX) - r) < 0.002f) {
            return seed;
        }
    }
}

class Boss1StatesTest : public Boss1Fixture {
protected:
    // The boss at (12, 0, 14) facing -z and the player at the offset from it.
    void place(const Vector3& playerOffset, Record record = Record(Boss1System::Id)) {
        // The offset is added to the boss's own position, so {0, 0, -5} puts the player at (12, 0,
        // 9), straight ahead of a boss that faces -z.
        arena(Vector3(12, 0, 14) + playerOffset);
        guardian({12, 0, 14}, record);
        // One update runs before a test changes anything, so phase, health, timers and seed must
        // be set after place(), not before it.
        tick();
    }
    // One call of the state's function, as the update makes it.
    void call(int32_t state, float t) {
        boss().State(state);
        // With the last state equal to the current one, the state does not look newly changed.
        boss().LastState(state);
        // The state functions read the frame time from the boss, for instance to advance the roll
        // timer, so it must be set before the direct call.
        boss().FrameTime(1.0f / 60.0f);
        // The function gets pointers to local copies; the state it chooses takes effect only when
        // it is written back below.
        float time = t;
        int32_t next = state;
        Boss1System::StateTable()[state](&time, &next, boss());
        boss().State(next);
    }
    void health(float fraction) {
        CombatHandle combat = boss().Combat();
        combat.Health(combat.MaxHealth() * fraction);
    }
};

// One call of one state function: {state, t, phase, health, player offset, arm entangled, roll
// timer, draw} -> {state, animation, next state}.
TEST_F(Boss1StatesTest, EachStateMovesOnAsItsInputsSay) {
    // The draws are chosen in pairs on either side of a split. In the stance, phase 1 changes from
    // smash to heavy between 0.49 and 0.51; phase 2 changes to heavy between 0.29 and 0.31 and has
    // reached the stomp at 0.61. The turn's roll can also choose nothing: from 0.51 in phase 1 and
    // 0.81 in phase 2.
    struct Case {
        const char* name;
        int32_t state;
        float t;
        int32_t phase;
        float health;
        Vector3 player;
        bool entangled;
        // A value of 0.99 makes the roll due in this very call, since 0.99 + 1/60 is about 1.007
        // and passes 1 s; 0 keeps it from coming due.
        float rollTimer;
        float r;
        int32_t expectState, expectAnim, expectNext;
    } cases[] = {
        {"decide: far, approach", S::Decide, 0.5f, 0, 1.0f, {0, 0, -5}, false, 0, NO_DRAW, S::Approach, 2, ANY},
        {"decide: near, turn to stance", S::Decide, 0.5f, 0, 1.0f, {1, 0, 0}, false, 0, NO_DRAW, S::Turn, 18, S::BattleStance},
        {"decide: entangled legs", S::Decide, 0.5f, 0, 1.0f, {0, 0, -5}, true, 0, NO_DRAW, S::LegsEntangled, 18, ANY},
        {"decide: 65 % reaches phase one", S::Decide, 0, 0, 0.65f, {0, 0, -5}, false, 0, NO_DRAW, S::PhaseOne, 18, ANY},
        {"decide: 35 % passes phase one first", S::Decide, 0, 0, 0.35f, {0, 0, -5}, false, 0, NO_DRAW, S::PhaseOne, 18, ANY},
        {"decide: 35 % in phase one", S::Decide, 0, 1, 0.35f, {0, 0, -5}, false, 0, NO_DRAW, S::PhaseTwo, 18, ANY},
        {"decide: 80 % in phase two stays", S::Decide, 0, 2, 0.8f, {0, 0, -5}, false, 0, NO_DRAW, S::Approach, 2, ANY},
        {"phase reached: roar", S::PhaseOne, 0, 1, 1.0f, {0, 0, -5}, false, 0, NO_DRAW, S::RoarStart, 18, ANY},
        {"stance phase 0: smash", S::BattleStance, 0.2f, 0, 1.0f, {1, 0, 0}, false, 0, NO_DRAW, S::SmashWindUp, 18, ANY},
        {"stance phase 1, r 0.49: smash", S::BattleStance, 0.2f, 1, 1.0f, {1, 0, 0}, false, 0, 0.49f, S::SmashWindUp, 18, ANY},
        {"stance phase 1, r 0.51: heavy", S::BattleStance, 0.2f, 1, 1.0f, {1, 0, 0}, false, 0, 0.51f, S::HeavyWindUp, 18, ANY},
        {"stance phase 2, r 0.29: smash", S::BattleStance, 0.2f, 2, 1.0f, {1, 0, 0}, false, 0, 0.29f, S::SmashWindUp, 18, ANY},
        {"stance phase 2, r 0.31: heavy", S::BattleStance, 0.2f, 2, 1.0f, {1, 0, 0}, false, 0, 0.31f, S::HeavyWindUp, 18, ANY},
        {"stance phase 2, r 0.61: stomp", S::BattleStance, 0.2f, 2, 1.0f, {1, 0, 0}, false, 0, 0.61f, S::StompWindUp, 18, ANY},
        // The turn's roll stands only at t exactly 1.0 while not aligned.
        {"turn roll phase 0: throw", S::Turn, 1.0f, 0, 1.0f, {2, 0, 0}, false, 0.99f, NO_DRAW, S::ThrowStart, 16, ANY},
        {"turn roll phase 1, r 0.39: throw", S::Turn, 1.0f, 1, 1.0f, {2, 0, 0}, false, 0.99f, 0.39f, S::ThrowStart, 16, ANY},
        {"turn roll phase 1, r 0.41: roar", S::Turn, 1.0f, 1, 1.0f, {2, 0, 0}, false, 0.99f, 0.41f, S::RoarStart, 16, ANY},
        {"turn roll phase 1, r 0.51: none", S::Turn, 1.0f, 1, 1.0f, {2, 0, 0}, false, 0.99f, 0.51f, S::Turn, 16, ANY},
        {"turn roll phase 1 out of throw range", S::Turn, 1.0f, 1, 1.0f, {4, 0, 0}, false, 0.99f, 0.39f, S::Turn, 16, ANY},
        {"turn roll phase 2, r 0.29: throw", S::Turn, 1.0f, 2, 1.0f, {2, 0, 0}, false, 0.99f, 0.29f, S::ThrowStart, 16, ANY},
        {"turn roll phase 2, r 0.31: roar", S::Turn, 1.0f, 2, 1.0f, {2, 0, 0}, false, 0.99f, 0.31f, S::RoarStart, 16, ANY},
        {"turn roll phase 2, r 0.51: stomp", S::Turn, 1.0f, 2, 1.0f, {2, 0, 0}, false, 0.99f, 0.51f, S::StompWindUp, 16, ANY},
        {"turn roll phase 2, r 0.81: none", S::Turn, 1.0f, 2, 1.0f, {2, 0, 0}, false, 0.99f, 0.81f, S::Turn, 16, ANY},
        // Past 1 s the hand-over overwrites the roll of the same call.
        {"turn roll overwritten", S::Turn, 1.01f, 0, 1.0f, {2, 0, 0}, false, 0.99f, NO_DRAW, S::Decide, 16, ANY},
        {"turn: not aligned goes on", S::Turn, 0.5f, 0, 1.0f, {2, 0, 0}, false, 0, NO_DRAW, S::Turn, 16, ANY},
        {"turn: aligned ends before 1 s", S::Turn, 0.1f, 0, 1.0f, {0, 0, -2}, false, 0, NO_DRAW, S::Decide, 16, ANY},
        {"turn: entangled legs", S::Turn, 0.1f, 0, 1.0f, {2, 0, 0}, true, 0, NO_DRAW, S::LegsEntangled, 16, ANY},
        // The approach's roll (aligned, between melee and throw range).
        {"approach roll phase 0: none", S::Approach, 1.0f, 0, 1.0f, {0, 0, -2.5f}, false, 0.99f, NO_DRAW, S::Approach, 18, ANY},
        {"approach roll phase 1, r 0.39: throw", S::Approach, 1.0f, 1, 1.0f, {0, 0, -2.5f}, false, 0.99f, 0.39f, S::Turn, 18, S::ThrowStart},
        {"approach roll phase 1, r 0.45: roar", S::Approach, 1.0f, 1, 1.0f, {0, 0, -2.5f}, false, 0.99f, 0.45f, S::Turn, 18, S::RoarStart},
        {"approach roll phase 2, r 0.6: stomp", S::Approach, 1.0f, 2, 1.0f, {0, 0, -2.5f}, false, 0.99f, 0.6f, S::Turn, 18, S::StompWindUp},
        {"approach roll not yet due", S::Approach, 0.9f, 2, 1.0f, {0, 0, -2.5f}, false, 0.99f, NO_DRAW, S::Approach, 18, ANY},
        {"approach: melee range", S::Approach, 0.2f, 0, 1.0f, {0, 0, -1}, false, 0, NO_DRAW, S::Turn, 18, S::BattleStance},
        {"approach: entangled legs", S::Approach, 0.2f, 0, 1.0f, {0, 0, -5}, true, 0, NO_DRAW, S::LegsEntangled, 18, ANY},
        // The arm on the ground, caught or not.
        {"arm down: caught, stunned", S::ArmDown, 0.5f, 0, 1.0f, {0, 0, -5}, true, 0, NO_DRAW, S::ArmEntangled, 4, ANY},
        {"arm down: lifted", S::ArmDown, 2.0f, 0, 1.0f, {0, 0, -5}, false, 0, NO_DRAW, S::ArmLift, 4, ANY},
        {"arm lift: not targetable, legs", S::ArmLift, 0.1f, 0, 1.0f, {0, 0, -5}, true, 0, NO_DRAW, S::LegsEntangled, 5, ANY},
        {"arm lift: over", S::ArmLift, 0.5f, 0, 1.0f, {0, 0, -5}, true, 0, NO_DRAW, S::PostAttack, 5, ANY},
        {"arm entangled: breaks free", S::ArmEntangled, 8.01f, 0, 1.0f, {0, 0, -5}, false, 0, NO_DRAW, S::ArmBreakFree, 6, ANY},
    };
    for (const Case& c : cases) {
        // Each case gets a new world, because phase, health, status flags and timers left by the
        // previous one would change its result.
        resetWorld();
        place(c.player);
        boss().Phase(c.phase);
        health(c.health);
        boss().RollTimer(c.rollTimer);
        // A known next state makes the end of a turn predictable: cases that finish turning
        // without a roll must arrive at Decide.
        boss().NextState(S::Decide);
        // The flag is set after the update in place(), so the state function under test is the
        // first to meet it.
        if (c.entangled) {
            StatusEffectHandle arm = boss().ArmStatus();
            arm.Set(StatusEffectFlags::Entangle);
        }
        // Seeding comes last before the call; an update in between could use up the draw that the
        // seed was chosen for.
        if (c.r != NO_DRAW) {
            Talvek::Random::Shared().Seed(seedFor(c.r));
        }
        call(c.state, c.t);
        EXPECT_EQ(boss().State(), c.expectState) << c.name;
        EXPECT_EQ(boss().AnimState(), c.expectAnim) << c.name;
        if (c.expectNext != ANY) {
            EXPECT_EQ(boss().NextState(), c.expectNext) << c.name;
        }
    }
}

TEST_F(Boss1StatesTest, ASharpBendOfThePathLosesTheRollOfTheSameFrame) {
    // An angle is never below -1, so with this tolerance any bend of the path counts as sharp.
    place({0, 0, -2.5f}, Record(Boss1System::Id).Set("Boss Turn Tolerance", -1.0f));
    boss().Phase(1);
    boss().RollTimer(0.99f);
    // In phase 1 a draw of 0.39 chooses the throw, as the table above shows for the same distance.
    // Here the bend replaces that choice with Decide.
    Talvek::Random::Shared().Seed(seedFor(0.39f));
    call(S::Approach, 1.0f);
    EXPECT_EQ(boss().State(), S::Turn);
    EXPECT_EQ(boss().NextState(), S::Decide);
    EXPECT_EQ(boss().TurnTargetFixed(), 1);
    // The lost roll is still paid for: the timer passes 1 s and is reduced by 1, leaving about
    // 0.0067.
    EXPECT_NEAR(boss().RollTimer(), 0.99f + 1.0f / 60.0f - 1.0f, 1e-5f);
}

TEST_F(Boss1StatesTest, AnAlignedTurnEndsOnTheLockonAngleLongBeforeItsLimit) {
    place({0, 0, -4});   // straight ahead: yaw 0, the boss's own
    EXPECT_NEAR(boss().TargetYaw(), 0.0f, 1e-4f);
    boss().NextState(S::BattleStance);
    boss().State(S::Turn);
    tick();
    EXPECT_EQ(boss().State(), S::BattleStance);
    EXPECT_LT(boss().StateTime(), 0.1f);
    // Seen from the transform: +x is yaw 90, +z is 180.
    const Boss1Handle b = boss();
    // With the fixed target switched on, the yaw is measured to TurnTarget, here 3 units along +x
    // and then 3 along +z from the boss.
    b.TurnTargetFixed(1);
    b.TurnTarget(Vector3(15, 0, 14));
    EXPECT_NEAR(b.TargetYaw(), 90.0f, 1e-3f);
    b.TurnTarget(Vector3(12, 0, 17));
    // The absolute value is compared because 180 and -180 are the same direction and rounding
    // decides the sign.
    EXPECT_NEAR(std::fabs(b.TargetYaw()), 180.0f, 1e-3f);
}

TEST_F(Boss1StatesTest, AWrappedYawDifferenceEndsTheTurnOnlyAtItsLimit) {
    place({0, 0, 4});
    Talvek::TransformHandle transform = handleOf<Talvek::TransformHandle>(guardian_);
    transform.Rotation(Vector3(0, -179.0f, 0));
    // The yaw is taken from the transform's world state, which must match the new rotation before
    // the state function is called directly.
    transform.RecomputeWorld();
    boss().TurnTargetFixed(1);
    // A point 4 units away at yaw 179: the offset is about (0.07, 0, 4.0). The boss stands at
    // -179, so the plain difference is 358 although the directions are 2 degrees apart.
    boss().TurnTarget(Vector3(12.0f + std::sin(179.0f * 3.1415927f / 180.0f) * 4, 0, 14.0f - std::cos(179.0f * 3.1415927f / 180.0f) * 4));
    boss().NextState(S::Decide);
    call(S::Turn, 0.9f);   // 358 degrees apart, not 2
    EXPECT_EQ(boss().State(), S::Turn);
    // The turn still does not count as aligned, so it is the 1 s limit that ends it.
    call(S::Turn, 1.01f);
    EXPECT_EQ(boss().State(), S::Decide);
}

TEST_F(Boss1StatesTest, TheArmCaughtOnTheGroundIsPulledDownAndTheHeadOpensAndCloses) {
    place({0, 0, -5});
    const Boss1Handle b = boss();
    b.State(S::ArmDown);
    tick();
    EXPECT_EQ(b.ArmCombat().VulnerabilityCode(), VulnerabilityCode::I);
    StatusEffectHandle arm = b.ArmStatus();
    // The arm can be caught while it lies on the ground; the same flag in another state may latch
    // the legs instead.
    arm.Set(StatusEffectFlags::Entangle);
    tick();
    EXPECT_EQ(b.State(), S::ArmEntangled);
    EXPECT_TRUE(arm.Has(StatusEffectFlags::InEntangle));
    // The tolerance leaves room for one update of countdown, 1/60 or about 0.017 s.
    EXPECT_NEAR(arm.EntangleTime(), 8.0f, 0.02f);
    EXPECT_EQ(handleOf<Talvek::ModelHandle>(b.ArmRootsA()).Visible(), 1u);
    arm.Set(StatusEffectFlags::Pull);
    tick();
    EXPECT_EQ(b.State(), S::Fall);
    // The pull clears the whole set of flags, the entanglement included, so nothing of it carries
    // over into the fall.
    EXPECT_EQ(arm.Flags(), 0);
    const CombatHandle head = handleOf<CombatHandle>(child(2));
    // The head is still closed right after the fall begins and opens during it, within the next
    // 0.15 s.
    EXPECT_EQ(head.VulnerabilityCode(), VulnerabilityCode::E);
    runFor(0.15f);
    EXPECT_EQ(head.VulnerabilityCode(), VulnerabilityCode::V);
    EXPECT_EQ(b.AnimState(), 19);
    runFor(0.2f);
    EXPECT_EQ(b.State(), S::Flounder);
    runFor(0.2f);
    EXPECT_EQ(b.State(), S::Recover);
    // The head is open only for a while: it has closed again by the time the boss recovers.
    EXPECT_EQ(head.VulnerabilityCode(), VulnerabilityCode::E);
    runFor(0.25f);
    // Decide ran: the boss walks again (or turns to a bend of its path).
    EXPECT_TRUE(b.State() == S::Approach || b.State() == S::Turn) << b.State();
}

TEST_F(Boss1StatesTest, PhaseDropsRoarTwoSaplingsAtTwoOfTheFirstSevenPoints) {
    // Several seeds are tried so that the result does not rest on one lucky choice of points.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        resetWorld();
        place({0, 0, -8});
        Talvek::Random::Shared().Seed(seed);
        health(0.65f);
        boss().State(S::Decide);
        std::vector<int32_t> seen;
        // At most 60 updates, about 1 s; the loop stops as soon as both saplings exist, so a
        // missing one shows up as a failed count and not as an endless loop.
        for (int n = 0; n < 60 && boss().Summons().size() < 2; ++n) {
            tick();
            // Only changes are recorded, so a state that lasts many updates appears once in the
            // list.
            if (seen.empty() || seen.back() != boss().State()) {
                seen.push_back(boss().State());
            }
        }
        EXPECT_EQ(seen, (std::vector<int32_t>{S::PhaseOne, S::RoarStart, S::Roar})) << seed;
        ASSERT_EQ(boss().Summons().size(), 2u) << seed;
        std::set<float> xs;
        for (const EntityHandle& sapling : boss().Summons()) {
            xs.insert(handleOf<Talvek::TransformHandle>(sapling).Position().x);
        }
        // Spawn points differ in x, so two distinct values mean that two different points were
        // used.
        EXPECT_EQ(xs.size(), 2u) << seed;
        EXPECT_EQ(xs.count(16.0f), 0u) << "Spawner8 roared, seed " << seed;
        EXPECT_EQ(boss().Phase(), 1);
        // Healed above the threshold, the phase stays.
        health(1.0f);
        boss().State(S::Decide);
        tick();
        // Deciding again at full health must not lower the phase, so a phase cannot be reached and
        // roared for twice.
        EXPECT_EQ(boss().Phase(), 1);
    }
}

TEST_F(Boss1StatesTest, TheStompStrikesAheadAndStartsTheWaveThere) {
    place({0, 0, -5});
    const Boss1Handle b = boss();
    b.State(S::StompWindUp);
    runFor(0.6f);
    EXPECT_EQ(b.AttackDone(), 1);
    EXPECT_VEC3(b.WaveOrigin(), Vector3(12, 0, 9));   // 5 offsets of scale 1 ahead
    EXPECT_VEC3(b.WaveDirection(), Vector3(0, 0, -1));
    // The count falls as spikes are raised, so a value below 6 shows that the wave is already
    // running.
    EXPECT_LT(b.WaveCount(), 6);
}

TEST_F(Boss1StatesTest, APickUpMakesOneBoulderThatTheThrowLetsFly) {
    place({0, 0, -3});
    const Boss1Handle b = boss();
    b.State(S::ThrowStart);
    runFor(0.4f);
    // The flag shows that the boulder was made early in the pick-up; the later count of one shows
    // that further updates of the same pick-up make no second.
    EXPECT_EQ(b.BoulderMade(), 1);
    runFor(0.3f);
    const std::vector<EntityHandle> boulders = named("Boulder");
    ASSERT_EQ(boulders.size(), 1u);
    EXPECT_EQ(b.State(), S::PickUp);
}

}  // namespace
}  // namespace Quillmoor::Testing
