/*
 * Drives a colour fade through frames of chosen length and checks what it leaves in the luminance
 * modifier of the same entity. beacon() builds an entity with the fader and, by default, the
 * control that holds the modifier. A fade starts through the script native or through the fader's
 * handle, Frame() moves time on, and red() and Active() show the result. The fade has to start
 * before the frames that should advance it.
 */
#include "game/presentation/LuminanceFaderSystem.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/physics/NativeMachine.h"
#include "tests/game/presentation/AnimatedWorldFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::Color;
using Talvek::EntityHandle;

class LuminanceFaderSystemTest : public AnimatedWorldFixture {
protected:
    EntityHandle beacon(bool withControl = true) {
        std::vector<ComponentRecord> records = {TransformAt({0, 0, 0}), ComponentRecord(LuminanceFaderSystem::Id)};
        if (withControl) {
            records.push_back(ComponentRecord(LuminanceControlSystem::Id));
        }
        return Make("Beacon", records);
    }
    static float red(const EntityHandle& entity) { return HandleOf<LuminanceControlHandle>(entity).Modifier().r; }
    // Pushes the entity id as an integer, then the values as floats in the order the native reads
    // them: duration, start red, green, blue, target red, green, blue.
    SQInteger fade(SQInteger id, const std::vector<float>& values) {
        Testing::NativeMachine vm(&world_);
        return vm.Call(&LuminanceFaderSystem::FadeNative, [&](HSQUIRRELVM v) {
            sq_pushinteger(v, id);
            for (float value : values) sq_pushfloat(v, value);
        });
    }
};

// Linear in time; a ratio of exactly 1 does not end the fade, the next frame (past 1) does.
TEST_F(LuminanceFaderSystemTest, AFadeWritesTheLinearColourAndEndsPastTheRatioOne) {
    const EntityHandle entity = beacon();
    ASSERT_EQ(fade(entity.Handle(), {2, 0, 0, 0, 1, 1, 1}), 0);
    std::vector<float> reds;
    std::vector<bool> active;
    for (int frame = 0; frame < 6; ++frame) {
        Frame(0.5f);
        reds.push_back(red(entity));
        active.push_back(HandleOf<LuminanceFaderHandle>(entity).Active());
    }
    // Half a second of a 2 s fade is a ratio of 0.25. The fourth frame reaches exactly 1 and stays
    // active; the fifth would be 1.25, so it holds the target and ends.
    EXPECT_EQ(reds, (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 1, 1}));
    EXPECT_EQ(active, (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_FLOAT_EQ(HandleOf<LuminanceControlHandle>(entity).Modifier().a, 1.0f);
}

// No duration: nothing at a frame without time (no 0 / 0), the target at the next.
TEST_F(LuminanceFaderSystemTest, ANonPositiveDurationWritesTheTargetAtTheFirstTimedFrame) {
    const EntityHandle entity = beacon();
    for (float duration : {0.0f, -1.0f}) {
        HandleOf<LuminanceFaderHandle>(entity).Fade(Color(0, 0, 0, 1), Color(0.5f, 0.5f, 0.5f, 1), duration);
        Frame(0.0f);
        EXPECT_TRUE(HandleOf<LuminanceFaderHandle>(entity).Active()) << duration;
        Frame(0.1f);
        EXPECT_FLOAT_EQ(red(entity), 0.5f) << duration;
        EXPECT_FALSE(HandleOf<LuminanceFaderHandle>(entity).Active()) << duration;
    }
}

TEST_F(LuminanceFaderSystemTest, TheNativeReportsOneWhenNothingChanged) {
    const EntityHandle bare = Make("Bare", {TransformAt({0, 0, 0})});
    const EntityHandle inert = beacon(false);
    EXPECT_EQ(fade(bare.Handle(), {1, 0, 0, 0, 1, 1, 1}), 1);
    EXPECT_EQ(fade(9999, {1, 0, 0, 0, 1, 1, 1}), 1);
    EXPECT_EQ(fade(inert.Handle(), {1, 0, 0, 0, 1, 1, 1}), 0) << "a fader without control still starts";
    Frame(0.5f);

    const EntityHandle entity = beacon();
    EXPECT_EQ(fade(entity.Handle(), {1}), 0) << "missing colours read 0";
    // Two seconds of a one-second fade is past the end, so the target is what gets written.
    Frame(2.0f);
    EXPECT_FLOAT_EQ(red(entity), 0.0f);
}

}  // namespace
}  // namespace Quillmoor::Test
