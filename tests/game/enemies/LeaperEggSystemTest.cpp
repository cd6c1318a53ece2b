/*
 * Takes thrown eggs through flight, landing, hatching and sinking in steps of 1/60 s, and checks
 * place, state, sound and the count of live Leapers at chosen frames. Those frames follow from a
 * flight of half a second per unit and a wait of three seconds on the ground, with a little room
 * for rounding. The first fixture shelves the Leaper concept and builds silent eggs; the second
 * builds one egg with a sound emitter and measures the tone in the output frame by frame.
 */
#include "game/enemies/LeaperEggSystem.h"

#include <cmath>

#include "tests/game/enemies/SwampFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class LeaperEggSystemTest : public SwampFixture {
protected:
    void SetUp() override {
        SwampFixture::SetUp();
        // Hatching needs a concept of this name, and its combat part carries the kill listeners
        // that the count test invokes.
        shelve({{"Leaper", {transformAt({0, 0, 0}), combat("ENEMY")}}});
    }
    // The start goes into both the transform and LaunchSource, so the egg stands at its source
    // before the first update. The order of the children matters: the tests read the inner model
    // as child 0.
    Talvek::EntityHandle egg(const Vector3& from, const Vector3& to, float yaw = 0.0f) {
        return makeTree({"LeaperEgg",
                         {transformAt(from, {0, yaw, 0}),
                          Record(LeaperEggSystem::Id).Set("LaunchSource", from).Set("LaunchDestination", to)},
                         {Tree{"Inner", {transformAt({0, 0, 0})}, {}}, Tree{"Splat", {transformAt({0, 0, 0})}, {}}}});
    }
    LeaperEggSystem& eggs() { return *static_cast<LeaperEggSystem*>(world_->SystemByType(LeaperEggSystem::Id)); }
    static Talvek::TransformHandle at(const Talvek::EntityHandle& e) { return handleOf<Talvek::TransformHandle>(e); }
    int32_t state(const Talvek::EntityHandle& e) { return handleOf<LeaperEggHandle>(e).State(); }
};

TEST_F(LeaperEggSystemTest, AnEggFliesHalfASecondPerUnitAlongALineWithAOneUnitArc) {
    const Talvek::EntityHandle e = egg({0, 0, 0}, {4, 0, 0});
    EXPECT_FLOAT_EQ(at(e.Child(0)).Position().y, -2.0f);
    // Four units take 2 s, or 120 frames, so 60 frames give u = 0.5: x = 2, with the arc at its
    // full height of 1. The yaw of 90 faces +x, the direction of flight.
    frames(60);   // mid-flight
    EXPECT_VEC3(at(e).Position(), Vector3(2, 1, 0));
    EXPECT_NEAR(at(e).Rotation().x, 360.0f, 1e-2f);
    EXPECT_NEAR(at(e).Rotation().y, 90.0f, 1e-3f);
    EXPECT_EQ(state(e), LeaperEggSystem::Flying);
    // Frame 119 must still fly and frame 121 must have landed; frame 120 goes unchecked, since
    // summed steps of 1/60 may end just short of 2 s.
    frames(59);
    EXPECT_EQ(state(e), LeaperEggSystem::Flying);
    frames(2);
    EXPECT_EQ(state(e), LeaperEggSystem::Landed);
    EXPECT_VEC3(at(e).Position(), Vector3(4, 0, 0));
    EXPECT_FLOAT_EQ(at(e).Rotation().x, 0.0f);
    frames(20);   // the inner model has risen from 2 to 1 below
    EXPECT_FLOAT_EQ(at(e.Child(0)).Position().y, -1.0f);
}

TEST_F(LeaperEggSystemTest, DegenerateThrowsLandOrFlyWithoutNaN) {
    // Onto its own source: landed at the first update.
    const Talvek::EntityHandle still = egg({1, 0, 1}, {1, 0, 1});
    // Straight up: the arc bends along +y, the yaw stays as it was.
    const Talvek::EntityHandle up = egg({3, 0, 3}, {3, 2, 3}, 33.0f);
    frames(1);
    EXPECT_EQ(state(still), LeaperEggSystem::Landed);
    EXPECT_VEC3(at(still).Position(), Vector3(1, 0, 1));
    frames(29);
    // This point equals the destination by its numbers alone: the egg is halfway, and the arc adds
    // the missing unit.
    const Vector3 p = at(up).Position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_VEC3(p, Vector3(3, 2, 3));   // u = 0.5 of a 1 s flight: 1 along, 1 up
    EXPECT_FLOAT_EQ(at(up).Rotation().y, 33.0f);
}

TEST_F(LeaperEggSystemTest, ThreeSecondsAfterLandingALeaperHatchesAtTheHandshakeAndTheEggSinks) {
    const Talvek::EntityHandle e = egg({0, 0, 0}, {2, 0, 0});
    frames(61);   // landed
    ASSERT_EQ(state(e), LeaperEggSystem::Landed);
    // Frame 238 is just under 3 s after the landing near frame 60; the four frames after it pass
    // the threshold.
    frames(177);
    EXPECT_TRUE(named("Leaper").empty());
    frames(4);
    EXPECT_EQ(state(e), LeaperEggSystem::Hatched);
    const auto leapers = named("Leaper");
    ASSERT_EQ(leapers.size(), 1u);
    EXPECT_VEC3(at(leapers[0]).Position(), Vector3(2, 0, 0));
    const float yaw = at(leapers[0]).Rotation().y;
    EXPECT_TRUE(yaw >= 0.0f && yaw <= 360.0f);
    EXPECT_EQ(eggs().LiveLeapers(), 1);
    // Rest 1 s, sink 1 unit in 3 s, then gone.
    frames(60 + 90);
    // After 60 frames of rest, 90 frames sink at a third of a unit per second, which gives -0.5.
    // The tolerance allows about nine frames of drift. The next 95 frames bring the sinking to
    // 185, past the 180 it takes.
    EXPECT_NEAR(at(e).Position().y, -0.5f, 0.05f);
    frames(95);
    EXPECT_TRUE(named("LeaperEgg").empty());
}

TEST_F(LeaperEggSystemTest, EachLeaperLowersTheCountOnceHoweverOftenItsListenersRun) {
    egg({0, 0, 0}, {2, 0, 0});
    egg({0, 0, 0}, {0, 0, 2});
    frames(60 + 185);
    const auto leapers = named("Leaper");
    ASSERT_EQ(leapers.size(), 2u);
    EXPECT_EQ(eggs().LiveLeapers(), 2);
    of(leapers[0]).KillListeners().Invoke(nullptr);
    // A repeated run for the same Leaper must leave the other one counted; a plain decrement would
    // already reach 0 here and end below zero.
    of(leapers[0]).KillListeners().Invoke(nullptr);
    EXPECT_EQ(eggs().LiveLeapers(), 1);
    of(leapers[1]).KillListeners().Invoke(nullptr);
    EXPECT_EQ(eggs().LiveLeapers(), 0);
    of(leapers[1]).KillListeners().Invoke(nullptr);
    EXPECT_EQ(eggs().LiveLeapers(), 0);
}

}  // namespace
}  // namespace Quillmoor::Testing

#include "tests/game/level/LevelAudioFixture.h"

namespace Quillmoor::Testing {
namespace {

// An egg whose child 1 plays "LandSplat" (a 0.1 s tone) on the loopback device.
class LeaperEggSoundTest : public LevelAudioFixture {};

TEST_F(LeaperEggSoundTest, LandSplatSoundsOnceOnTheLandingFrame) {
    const Talvek::Vector3 from(0, 0, 0), to(1, 0, 0);
    const Talvek::EntityHandle egg = MakeTree({"LeaperEgg",
                                               {placedAt(from), ComponentRecord(LeaperEggSystem::Id).Set("LaunchSource", from).Set("LaunchDestination", to)},
                                               {{"Inner", {placedAt({0, 0, 0})}, {}},
                                                {"Splat", {placedAt({0, 0, 0}), emitter({"LandSplat"}, {"Sounds/Short.wav"})}, {}}}});
    LeaperEggHandle handle = Get<LeaperEggHandle>(egg);
    int onsets = 0;
    int landingFrame = -1;
    bool sounding = false;
    for (int f = 0; f < 150; ++f) {   // half a second of flight, two of waiting
        // The step comes before the state is read, so the level and the landing belong to the same
        // frame.
        const float level = Talvek::Test::ToneLevel(Step(), 440.0);
        if (landingFrame < 0 && handle.State() == LeaperEggSystem::Landed) {
            landingFrame = f;
        }
        const bool now = level > 0.05f;
        // Counts changes from silence to sound, so a 0.1 s tone heard over several frames is one
        // onset.
        onsets += now && !sounding ? 1 : 0;
        sounding = now;
        if (f < landingFrame || landingFrame < 0) {
            EXPECT_FALSE(now) << f;
        }
    }
    // One unit takes 30 frames, and f counts from 0, so 29 is the earliest landing. The loop ends
    // about 2 s later, before the egg would hatch.
    EXPECT_GE(landingFrame, 29);
    EXPECT_EQ(onsets, 1);
}

}  // namespace
}  // namespace Quillmoor::Testing
