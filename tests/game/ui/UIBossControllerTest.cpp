/*
 * Drives the boss banner through its script native, BossIntro, and checks the picture's opacity
 * and height over time. SetUp builds a clear picture and the entity with the controller; each test
 * then makes a Squirrel machine on that world, calls the native through intro(), steps 1/60 s
 * frames and reads sprite and layout back.
 */
#include <gtest/gtest.h>

#include "game/ui/UIBossControllerSystem.h"
#include "tests/game/ui/UIFixture.h"
#include "tests/game/ui/UINatives.h"

namespace Quillmoor {
namespace {

using Testing::CallNative;
using Talvek::Vector3;

constexpr float REST = 0.5f;

class UIBossControllerTest : public Testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        picture("BossName", {0, REST, 0.3f}, {0.8f, 0.15f}, {}, {1, 1, 1}, 0);
        make("BossBanner", {Testing::Record(UIBossControllerSystem::Id)});
    }
    // Arguments go on the stack in the native's order: fade, hold, name. The length of -1 lets
    // Squirrel measure the string itself.
    SQInteger intro(Testing::NativeMachine& vm, float fade, float hold, const char* name = "BossName") {
        return CallNative(vm, "BossIntro", [&](HSQUIRRELVM v) {
            sq_pushfloat(v, fade);
            sq_pushfloat(v, hold);
            sq_pushstring(v, name, -1);
        });
    }
    float opacity() { return spriteOf("BossName").Opacity(); }
    float height() { return resizeOf("BossName").Position().y; }
};

// Fade in 1 s while rising 0.15 into place, stand 2 s, fade out 1 s.
TEST_F(UIBossControllerTest, ABannerRisesInStandsAndFadesOut) {
    Testing::NativeMachine vm(world_.get());
    EXPECT_EQ(intro(vm, 1, 2), 1);
    run(0.5f);
    EXPECT_NEAR(opacity(), 0.5f, 1e-3f);
    // The rise eases out: at half the fade 0.15 * 0.5 * 0.5 = 0.0375 is left, where a steady rise
    // would leave 0.075.
    EXPECT_NEAR(height(), REST - 0.0375f, 1e-3f);
    run(0.5f + DT);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    EXPECT_FLOAT_EQ(height(), REST);
    run(2.0f);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    run(0.5f);
    // The tolerance of 0.05 is three frames of a 1 s fade, room for the frames spent passing from
    // one phase to the next.
    EXPECT_NEAR(opacity(), 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(height(), REST);   // the fade-out does not move it
    run(0.6f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

// Without a fade time the banner shows and goes at once.
TEST_F(UIBossControllerTest, AFadeTimeOfZeroShowsAndHidesAtOnce) {
    Testing::NativeMachine vm(world_.get());
    intro(vm, 0, 0.5f);
    frame(DT);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    EXPECT_FLOAT_EQ(height(), REST);
    run(0.55f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

TEST_F(UIBossControllerTest, TheNativeNeedsThreeArgumentsAndAPicture) {
    Testing::NativeMachine vm(world_.get());
    EXPECT_EQ(intro(vm, 1, 1, "NoSuchPicture"), 0);
    // The hold time is left out, so the name stands second.
    EXPECT_EQ(CallNative(vm, "BossIntro", [](HSQUIRRELVM v) {
                  sq_pushfloat(v, 1);
                  sq_pushstring(v, "BossName", -1);
              }),
              0);
    run(1.0f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

}  // namespace
}  // namespace Quillmoor
