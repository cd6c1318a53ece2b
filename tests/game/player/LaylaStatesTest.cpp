// The player's states in a world built in code, on fixed 1/60 s frames: the intro run, running
// from the keys, opposite keys, the roll, the scripted walk, teleport and the scripted
// animation's entry; the finale's answers to the gestures drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/gestures/GestureRecognizer.h"
#include "game/player/PlayerStates.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

// Steps the player's state machine a few frames at a time and compares state, velocity and
// position with values worked out by hand. Key presses need a frame or more to show as a state, so
// those tests step past the press before looking, while MoveTo and SetAnimState have entered their
// state by the time they return. The finale test needs no player: it feeds gestures straight to
// the reaction function.
class LaylaStatesTest : public LaylaFixture {};

TEST_F(LaylaStatesTest, TheIntroRunMovesAlongItsVelocityWhateverTheInitialStateThenIdles) {
    for (const float scale : {1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        // Each scale needs a fresh world, or the second round would start beside the first round's
        // player.
        resetWorld();
        // The run duration wins over the Lying state passed here; without one, Lying holds, as a
        // later test shows.
        makePlayer({5, 0, 5}, {{"InitialRunDuration", 2.0f}}, PlayerState::Lying, Vector3(0, 0, -scale));
        keys_.Hold(KeyW, true);   // ignored during the intro
        frames(3);
        EXPECT_EQ(state(), PlayerState::IntroRun);
        EXPECT_VEC3(velocity(), Vector3(0, 0, -10.0f * scale));
        frames(2 * 60);
        keys_.Hold(KeyW, false);
        frames(3);
        EXPECT_EQ(state(), PlayerState::Idle);
        // Two seconds at 10 x scale cover 20 x scale, so z goes from 5 to -15, then to -55 for
        // scale 3. The tolerance is about one and a half frames of travel.
        EXPECT_NEAR(position().z, 5.0f - 20.0f * scale, 0.25f * scale);
    }
}

TEST_F(LaylaStatesTest, KeysRunRelativeToTheCameraAndOppositeKeysStandStill) {
    makePlayer({5, 0, 5});
    frames(2);
    ASSERT_EQ(state(), PlayerState::Idle);
    struct Case {
        unsigned a, b;
        Vector3 expected;
    };
    // Without a camera the axes are forward +z, right +x.
    const Case cases[] = {{KeyW, KeyW, {0, 0, 10}}, {KeyD, KeyD, {10, 0, 0}},
                          {KeyW, KeyD, {7.0711f, 0, 7.0711f}}, {KeyW, KeyS, {0, 0, 0}}};
    // A single key is written as a pair of the same key, so holding it twice is harmless. W with D
    // gives 10 / sqrt(2) = 7.0711 on each axis, which keeps the diagonal at speed 10.
    for (const Case& c : cases) {
        keys_.Hold(c.a, true);
        keys_.Hold(c.b, true);
        frames(3);
        EXPECT_VEC3(velocity(), c.expected);
        // Opposite keys sum to a zero vector, which has no direction; a yaw taken from it must
        // still be a number.
        EXPECT_FALSE(std::isnan(layla().Record().yaw));
        EXPECT_EQ(state(), c.expected.LengthSquared() > 0 ? PlayerState::Run : PlayerState::Idle);
        keys_.Hold(c.a, false);
        keys_.Hold(c.b, false);
        frames(2);
        EXPECT_EQ(state(), PlayerState::Idle);
    }
}

TEST_F(LaylaStatesTest, TheRollRunsFullSpeedThenSlowsToIdleAtItsEnd) {
    makePlayer({5, 0, 5});
    frames(2);
    keys_.Hold(KeySpace, true);
    frames(1);
    keys_.Hold(KeySpace, false);
    frames(1);   // the change takes effect at the end of this frame's machine update
    ASSERT_EQ(state(), PlayerState::Roll);
    float rolled = 0.0f;
    // The roll was entered during the frame just run, so counting starts at 1. The limit of 60 in
    // the loop stops a roll that never ends from hanging the test.
    int frameCount = 1;
    bool fullSpeed = true;
    while (state() == PlayerState::Roll && frameCount < 60) {
        frames(1);
        ++frameCount;
        const float speed = velocity().Length();
        // The state is checked again because the frame just run may have ended the roll, and its
        // speed then no longer counts.
        if (state() == PlayerState::Roll && layla().Record().rollElapsed < LaylaSystem::RollSlowdownStart) {
            fullSpeed &= std::fabs(speed - 11.0f) < 1e-3f;
        }
        rolled += speed * DT;
    }
    EXPECT_TRUE(fullSpeed) << "1.1 x MoveSpeed until 0.2375 s";
    EXPECT_EQ(state(), PlayerState::Idle);
    EXPECT_NEAR(frameCount * DT, LaylaSystem::RollDuration, 2 * DT);
    // The distance is bracketed, not computed: more than the full-speed part alone, 11 x 0.2375 =
    // 2.61, yet less than full speed for the whole roll, which shows that she slowed.
    EXPECT_GT(rolled, 11.0f * LaylaSystem::RollSlowdownStart);
    EXPECT_LT(rolled, 11.0f * LaylaSystem::RollDuration);
    EXPECT_FLOAT_EQ(combat().Invulnerability(), 0.0f) << "only while rolling";
}

TEST_F(LaylaStatesTest, AScriptedWalkOfTenUnitsTakesTwoSecondsAndATeleportStandsTwoFrames) {
    makePlayer({0, 0, 0});
    frames(2);
    layla().MoveTo(Vector3(10, 0, 0), false);
    EXPECT_EQ(state(), PlayerState::ScriptedMove) << "entered before MoveTo returns";
    frames(60);
    // A walk goes at half of MoveSpeed, 5 units a second. The tolerance of 0.1 leaves room for one
    // frame's step, 5 / 60 = 0.083.
    EXPECT_NEAR(position().x, 5.0f, 0.1f);
    EXPECT_EQ(layla().Record().moveTransition, 1u) << "a walk";
    frames(61);
    EXPECT_NEAR(position().x, 10.0f, 1e-3f);
    frames(2);
    EXPECT_EQ(state(), PlayerState::Idle);

    layla().Record().teleportTarget = Vector3(3, 0, 4);
    layla().ChangeState(PlayerState::Teleport);
    frames(2);   // entered at the end of the first; the world matrix follows in the next
    EXPECT_EQ(state(), PlayerState::Teleport);
    EXPECT_VEC3(position(), Vector3(3, 0, 4));
    frames(3);
    EXPECT_EQ(state(), PlayerState::Idle);
    EXPECT_VEC3(position(), Vector3(3, 0, 4));
}

TEST_F(LaylaStatesTest, AScriptedAnimationFreezesUntilReleasedAndLyingWaitsForAKey) {
    makePlayer({0, 0, 0}, {}, PlayerState::Lying);
    frames(5);
    EXPECT_EQ(state(), PlayerState::Lying);
    EXPECT_EQ(layla().Record().animationState, 13u);
    keys_.Hold(KeyA, true);
    frames(2);
    keys_.Hold(KeyA, false);
    EXPECT_EQ(state(), PlayerState::GettingUp);
    // The cast drops any part of a frame; the two extra frames cover that and the change to idle.
    frames(static_cast<int>(LaylaSystem::WakeUpDuration * 60) + 2);
    EXPECT_EQ(state(), PlayerState::Idle);

    layla().SetAnimState(2, 1);
    EXPECT_EQ(state(), PlayerState::ScriptedAnimation);
    frames(1);
    // The first argument is not stored as given: 2 comes out as animation state 4, while the
    // second reaches spellTransition unchanged.
    EXPECT_EQ(layla().Record().animationState, 4u);
    EXPECT_EQ(layla().Record().spellTransition, 1u);
    frames(10);
    EXPECT_EQ(state(), PlayerState::ScriptedAnimation) << "held while frozen";
    // Nothing else ends this state here: ten frames passed without a change, and clearing the
    // freeze lets her go.
    layla().Record().movementFrozen = 0;
    frames(2);
    EXPECT_EQ(state(), PlayerState::Idle);
}

// Each finale gesture in turn: the step it leaves, the trigger list it fires, whether it ends.
TEST_F(LaylaStatesTest, TheFinaleWantsSlashSlashLightningAndAnswersAnythingElseWithTheSmash) {
    struct Gesture {
        bool recognised;
        unsigned kind;
        int step;
        const char* trigger;
        bool ends;
    };
    const char* const smash = "ThrundleSmashEvent";
    const std::vector<Gesture> gestures = {
        {true, GestureLightning, 1, smash, false},   // lightning first: wrong
        {false, GestureSlash, 1, smash, false},      // a slash shape the recogniser refused
        {true, GestureSlash, 2, "NextSlashEvent", false},
        {true, GestureEntangle, 2, smash, false},
        {true, GestureSlash, 3, "LightningEvent", false},
        {true, GestureSlash, 3, smash, false},
        {true, GestureLightning, 0, "EndEvent", true},
        {true, GestureSlash, 0, nullptr, false},     // over: nothing more
    };
    // The step is carried from one gesture to the next and updated by the call, so the order of
    // the rows matters: 1, 1, 2, 2, 3, 3, 0, 0. A wrong gesture keeps the progress made; after the
    // first slash, Entangle fires the smash but leaves the step at 2.
    int step = 1;
    for (size_t g = 0; g < gestures.size(); ++g) {
        const PlayerStates::FinaleReaction reaction = PlayerStates::ReactInFinale(step, gestures[g].recognised, gestures[g].kind);
        EXPECT_EQ(step, gestures[g].step) << g;
        // EXPECT_STREQ takes two null pointers as equal, which is how the last row checks that
        // nothing fires once the finale is over.
        EXPECT_STREQ(reaction.trigger, gestures[g].trigger) << g;
        EXPECT_EQ(reaction.ends, gestures[g].ends) << g;
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
