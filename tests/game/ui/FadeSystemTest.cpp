/*
 * Checks the full-screen fade by its opacity and colour over time: the opening from black, fades
 * and flickers asked for by script, and the white fade of a player's death. The script tests work
 * on a fade entity with a picture and read the sprite, while the death test reads the fade
 * component itself. A world starts with its opening fade, so the later tests first run past that
 * second before they ask for anything.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/ui/FadeSystem.h"
#include "tests/game/player/LaylaFixture.h"
#include "tests/game/ui/UIFixture.h"
#include "tests/game/ui/UINatives.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;
using Testing::CallNative;
using Testing::Record;

class FadeSystemTest : public Testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // The picture starts out white, so the black seen in the first frame must come from the
        // fade system.
        fade_ = picture("Fade", {0, 0, -1}, {1, 1}, {Record(FadeSystem::Id)}, {1, 1, 1}, 1);
    }
    // Pushes the fade entity, then the values: opacity, duration, and optionally red, green, blue
    // and the depth z.
    SQInteger fadeTo(Testing::NativeMachine& vm, std::initializer_list<float> values) {
        return CallNative(vm, "FadeToColor", [&](HSQUIRRELVM v) {
            sq_pushinteger(v, fade_.Handle());
            for (float f : values) {
                sq_pushfloat(v, f);
            }
        });
    }
    float opacity() { return spriteOf("Fade").Opacity(); }

    Talvek::EntityHandle fade_;
};

TEST_F(FadeSystemTest, AWorldOpensFromBlackOverItsFirstSecond) {
    frame(DT);
    EXPECT_NEAR(opacity(), 1.0f, 0.02f);
    EXPECT_VEC3(spriteOf("Fade").Diffuse(), Vector3(0, 0, 0));
    // Takes off the frame already run, so the check falls at 0.5 s in all.
    run(0.5f - DT);
    EXPECT_NEAR(opacity(), 0.5f, 0.02f);
    run(0.5f);
    EXPECT_NEAR(opacity(), 0.0f, 1e-5f);
}

// Fades count real time: they run while the game is stopped.
TEST_F(FadeSystemTest, FadesRunOnRealTimeAndAZeroDurationOnlyRecolours) {
    Testing::NativeMachine vm(world_.get());
    run(1.0f);
    Talvek::Game::Instance().TimeMultiplier(0.0f);
    EXPECT_EQ(fadeTo(vm, {1, 2}), 0);
    run(1.0f);
    EXPECT_NEAR(opacity(), 0.5f, 0.02f);
    run(1.0f);
    EXPECT_NEAR(opacity(), 1.0f, 1e-5f);
    EXPECT_VEC3(resizeOf("Fade").Position(), Vector3(0, 0, -1));
    // Asks for opacity 0 in no time: colour and depth change, but the opacity stays at 1.
    fadeTo(vm, {0, 0, 1, 0.5f, 0.25f, -5});
    run(0.5f);
    EXPECT_NEAR(opacity(), 1.0f, 1e-5f);   // where the last fade left it
    EXPECT_VEC3(spriteOf("Fade").Diffuse(), Vector3(1, 0.5f, 0.25f));
    EXPECT_VEC3(resizeOf("Fade").Position(), Vector3(0, 0, -5));
    // An opacity without a duration; had it been accepted, the picture would have gone clear.
    fadeTo(vm, {0});   // too few arguments
    run(0.5f);
    EXPECT_NEAR(opacity(), 1.0f, 1e-5f);
}

TEST_F(FadeSystemTest, AFlickerDrawsANewOffsetEachIntervalNeverBelowClear) {
    Testing::NativeMachine vm(world_.get());
    run(1.0f);
    EXPECT_EQ(CallNative(vm, "FadeFlicker", [&](HSQUIRRELVM v) {
                  sq_pushinteger(v, fade_.Handle());
                  sq_pushfloat(v, 0.2f);
                  sq_pushfloat(v, 0.1f);
              }),
              0);
    std::set<float> seen;
    int changes = 0;
    float last = -1;
    for (int n = 0; n < 120; ++n) {
        frame(DT);
        EXPECT_GE(opacity(), 0.0f);
        EXPECT_LE(opacity(), 0.2f);
        // Only changes to a visible opacity count, as several negative offsets in a row all show
        // as 0. Starting last at -1 lets the first frame count too.
        changes += opacity() != last && opacity() > 0 ? 1 : 0;
        last = opacity();
        seen.insert(opacity());
    }
    EXPECT_TRUE(seen.count(0.0f) == 1);   // the negative offsets
    EXPECT_GT(seen.size(), 5u);
    // 0.1 s is 6 frames, so 120 frames hold 20 intervals, and one more for the offset drawn at the
    // start: 21.
    EXPECT_LE(changes, 120 / 6 + 1);      // a new offset after each 0.1 s at most
    // A flicker of strength 0 brings the opacity back to clear within one frame.
    CallNative(vm, "FadeFlicker", [&](HSQUIRRELVM v) {
        sq_pushinteger(v, fade_.Handle());
        sq_pushfloat(v, 0.0f);
        sq_pushfloat(v, 0.1f);
    });
    frame(DT);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

}  // namespace
}  // namespace Quillmoor

namespace Quillmoor {
namespace {

class PlayerDeathFadeTest : public Testing::LaylaFixture {};

// A death fades the screen to white over three quarters of it and back once it is over.
TEST_F(PlayerDeathFadeTest, ADeathFadesTheScreenToWhiteAndBack) {
    // Has no sprite, so the checks read the opacity from the fade component.
    make("Fade", {Testing::Record(FadeSystem::Id)});
    makePlayer({2, 0, 2});
    frames(70);   // past the opening fade
    FadeHandle fade = FadeSystem::First(world_.get());
    ASSERT_TRUE(fade.Exists());
    EXPECT_NEAR(fade.Opacity(), 0.0f, 1e-4f);
    layla().FallToRespawn({3, 0, 3});
    // Three quarters of 2 s is 90 frames; 5 more make sure the fade has ended.
    frames(95);   // 1.5 s of the 2 s death, and a little
    EXPECT_NEAR(fade.Opacity(), 1.0f, 1e-4f);
    // 30 frames cover the last 0.5 s of the death, and 95 the fade back.
    frames(30 + 95);
    EXPECT_NEAR(fade.Opacity(), 0.0f, 1e-4f);
    EXPECT_NEAR(layla().Health(), 90.0f, 1e-3f);   // back, with 10 less
}

}  // namespace
}  // namespace Quillmoor
