/*
 * Drives an underground wall through its rise, sink and reversal, and checks where the wall, its
 * shaking child and its sound stand afterwards. The tests build entity trees, switch them through
 * the script native and then step frames, because a switch moves nothing until a frame runs. The
 * raised position is the authored one and the sunk position lies 2 below it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Random.h"
#include "game/level/UndergroundWallSystem.h"
#include "tests/game/level/LevelAudioFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;

class UndergroundWallSystemTest : public Testing::LevelAudioFixture {
protected:
    void SetUp() override {
        LevelAudioFixture::SetUp();
        // The shake draws from this shared generator, so a fixed seed keeps the offsets the same
        // whatever ran before.
        Talvek::Random::Shared().Seed(5);
    }
    // A wall authored at (3, 0, 4) with "Activate1" and a shaking child at (0, 1, 0).
    EntityHandle wall(ComponentRecord data) {
        return MakeTree({"Wall",
                         {placedAt({3, 0, 4}), data.Set("ShakeChild", static_cast<uint8_t>(1)),
                          emitter({"Activate1", "Activate2"}, {"Sounds/Short.wav", "Sounds/Beep.wav"})},
                         {{"Stones", {placedAt({0, 1, 0})}, {}}}});
    }
    void activate(const EntityHandle& e, SQInteger active) {
        EXPECT_EQ(vm_->Call(&UndergroundWallSystem::ActiveNative,
                            [&](HSQUIRRELVM v) {
                                sq_pushinteger(v, e.Handle());
                                sq_pushinteger(v, active);
                            }),
                  0);
    }
    void run(float seconds) {
        // Counts 60 frames to the second, so 0.5 gives 30 steps; rounding keeps a product just
        // under a whole number from losing a frame.
        for (int f = 0, n = static_cast<int>(std::lround(seconds * 60.0f)); f < n; ++f) {
            Step();
        }
    }
};

TEST_F(UndergroundWallSystemTest, RisesSinksAndReversesSmoothlyShakingOnlyBetweenTheEnds) {
    const EntityHandle e = wall(ComponentRecord(UndergroundWallSystem::Id));
    Talvek::SoundEmitterHandle sound = Get<Talvek::SoundEmitterHandle>(e);
    const EntityHandle stones = e.Child(0);
    Step();
    EXPECT_VEC3(positionOf(e), Vector3(3, -2, 4));   // sunk from the first frame
    EXPECT_VEC3(positionOf(stones), Vector3(0, 1, 0));   // at an end: no shake

    activate(e, 1);
    EXPECT_TRUE(sound.IsPlaying("Activate1"));
    run(0.5f);
    EXPECT_NEAR(positionOf(e).y, -1.0f, 1e-3f);   // eased: half way at half time
    const Vector3 shaken = positionOf(stones);
    EXPECT_NE(shaken.x, 0.0f);
    EXPECT_LE(std::abs(shaken.x), 0.02f);
    EXPECT_LE(std::abs(shaken.z), 0.02f);
    EXPECT_FLOAT_EQ(shaken.y, 1.0f);

    // Sunk again from half way: the timer runs back, no jump; 2 counts as sunk, and still plays.
    Step();
    const float y = positionOf(e).y;
    activate(e, 2);
    Step();
    EXPECT_LT(positionOf(e).y, y);
    // With the check above, this rules out both a restart from the top and a snap to -2. An
    // average frame covers 2 / 60, about 0.033, so 0.1 leaves room for the faster middle of the
    // easing.
    EXPECT_GT(positionOf(e).y, y - 0.1f);
    // The wall rose for 31 frames, and these 30 with the step above take it back through the same
    // 31.
    run(0.5f);
    EXPECT_VEC3(positionOf(e), Vector3(3, -2, 4));
    const Vector3 still = positionOf(stones);
    run(0.1f);
    EXPECT_VEC3(positionOf(stones), still);   // stopped at the end, keeping its last x and z

    activate(e, 257);   // low 8 bits: 1
    run(1.1f);
    EXPECT_VEC3(positionOf(e), Vector3(3, 0, 4));
    EXPECT_FALSE(sound.IsPlaying("Activate2"));   // the drawn digit is always 1
}

TEST_F(UndergroundWallSystemTest, NoDurationPutsTheWallAtItsEndAtOnce) {
    for (const float duration : {0.0f, -1.0f}) {
        SCOPED_TRACE(duration);
        freshWorld();
        const EntityHandle e = wall(ComponentRecord(UndergroundWallSystem::Id).Set("Duration", duration)
                                        .Set("Active", static_cast<uint8_t>(1)));
        // A frame of no time is enough, so the end position cannot depend on dividing elapsed time
        // by the duration.
        Step(0.0f);
        EXPECT_VEC3(positionOf(e), Vector3(3, 0, 4));
        activate(e, 0);
        Step();
        EXPECT_VEC3(positionOf(e), Vector3(3, -2, 4));
        // The wall is never between its ends here, so the child keeps its authored place exactly.
        EXPECT_VEC3(positionOf(e.Child(0)), Vector3(0, 1, 0));
    }
}

TEST_F(UndergroundWallSystemTest, TheSoundPlaysWithoutAWallAndAWallWithoutChildOrTransformIsSafe) {
    const EntityHandle chime = MakeTree({"Chime", {placedAt({0, 0, 0}), emitter({"Activate1"}, {"Sounds/Short.wav"})}, {}});
    activate(chime, 1);
    EXPECT_TRUE(Get<Talvek::SoundEmitterHandle>(chime).IsPlaying("Activate1"));

    const EntityHandle lone = MakeTree({"Lone", {placedAt({0, 5, 0}), ComponentRecord(UndergroundWallSystem::Id)
                                                                         .Set("ShakeChild", static_cast<uint8_t>(1))
                                                                         .Set("Active", static_cast<uint8_t>(1))}, {}});
    const EntityHandle bare = MakeTree({"Bare", {ComponentRecord(UndergroundWallSystem::Id)}, {}});
    run(0.5f);
    // Active in the data starts the rise from the sunk end: from 3 towards 5, half the time gives
    // 4.
    EXPECT_NEAR(positionOf(lone).y, 4.0f, 1e-3f);
    activate(bare, 1);
    run(0.1f);
    EXPECT_EQ(Get<UndergroundWallHandle>(bare).Timer(), 0.0f);   // never updated
}

}  // namespace
}  // namespace Quillmoor
