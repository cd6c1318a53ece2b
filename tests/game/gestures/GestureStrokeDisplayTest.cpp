/*
 * Checks the gesture ribbon, the fading copies it leaves behind and the dark overlay, first as
 * numbers and then as pixels. One fixture runs the display without graphics and reads back quads,
 * colours and ghosts; the other binds it to a renderer and reads the back buffer. Points go in as
 * fractions of half the screen, and Update turns them into quads and moves the fades on. Window
 * size and clock sit in the shared Game instance, so the tests steer time through it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/Game.h"
#include "engine/foundation/math/Math.h"
#include "game/gestures/GestureStrokeDisplay.h"
#include "tests/engine/graphics/ui/UIRenderFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Color;
using Talvek::Game;
using Talvek::Vector2;

const Color WHITE(1, 1, 1, 1);

// A display with no graphics: what it builds, fades and keeps, frame by frame.
class GestureStrokeDisplayTest : public ::testing::Test {
protected:
    // Game outlives a single test, so its size and clock are set afresh here. The frame counts
    // below rest on one Update being 0.1 s.
    void SetUp() override {
        Game::Instance().Size(Vector2(1280, 720));
        Game::Instance().TimeMultiplier(1.0f);
        Game::Instance().FrameTime(0.1f);
        ASSERT_TRUE(display_.Init());
    }
    void TearDown() override {
        display_.Unload();
        Game::Instance().TimeMultiplier(1.0f);
    }
    // The ribbon built over points given in pixels from the screen centre.
    unsigned quadsFor(const std::vector<Vector2>& pixels) {
        // Drops the points of the previous call, so one test can build several ribbons. A pixel
        // offset of (40, 20) becomes about (0.0625, 0.0556).
        display_.Clear();
        for (const Vector2& p : pixels) {
            display_.Points().push_back(Vector2(p.x / 640.0f, p.y / 360.0f));
        }
        display_.Update(0);
        return display_.QuadCount();
    }

    GestureStrokeDisplay display_;
};

// A sharp corner adds three quads to the one for each segment: two 40 pixel segments at a right
// angle give 2 + 3 = 5, but the same angle into an 8 pixel segment stays at 2.
TEST_F(GestureStrokeDisplayTest, SharpCornersOfLongSegmentsGetAFanOfThreeQuads) {
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        unsigned quads;
    };
    const Case cases[] = {
        {"straight line", {{0, 0}, {40, 0}, {80, 0}, {120, 0}}, 3},
        {"gentle bend", {{0, 0}, {40, 0}, {80, 20}}, 2},
        {"sharp corner", {{0, 0}, {40, 0}, {40, 40}}, 5},
        {"sharp corner into a short segment", {{0, 0}, {40, 0}, {40, 8}}, 2},
        {"fresh stroke on one spot", {{10, 10}, {10, 10}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quadsFor(c.points), c.quads);
        EXPECT_EQ(display_.SegmentCount(), c.points.size() - 1);
        // Two equal points make a segment of no length, where normalising the direction would
        // divide zero by zero. This catches a NaN or infinity in the four corners of each quad.
        for (unsigned v = 0; v < display_.QuadCount() * 4; ++v) {
            ASSERT_TRUE(std::isfinite(display_.LineQuads()[v].position.x) &&
                        std::isfinite(display_.LineQuads()[v].position.y));
        }
        // The ribbon fades in from its first edge.
        EXPECT_EQ(display_.LineQuads()[0].colour, 0u);
        EXPECT_EQ(display_.LineQuads()[3].colour, 0u);
    }
    // A straight piece is 32 pixels wide, 16 to the left of the direction of travel.
    quadsFor({{0, 0}, {40, 0}});
    EXPECT_FLOAT_EQ(display_.LineQuads()[0].position.y, -16.0f);
    EXPECT_FLOAT_EQ(display_.LineQuads()[3].position.y, 16.0f);
}

TEST_F(GestureStrokeDisplayTest, JudgedStrokesFadeAsGhostsEachOverItsOwnTime) {
    quadsFor({{0, 0}, {40, 0}, {80, 0}});
    // StartFade sets the colours and duration, and Snapshot then files the ribbon with them as a
    // ghost, under unrecognised for false and recognised for true. The second StartFade must leave
    // the first ghost's fade alone.
    display_.StartFade(WHITE, Color(1, 1, 1, 0.5f), 0.5f);
    display_.Snapshot(false);
    display_.StartFade(Color(0.75f, 1, 1, 1), Color(0, 0, 0, 0), 2.0f);
    display_.Snapshot(true);
    ASSERT_EQ(display_.UnrecognisedGhosts().size(), 1u);
    ASSERT_EQ(display_.RecognisedGhosts().size(), 1u);
    EXPECT_EQ(display_.RecognisedGhosts()[0].quadCount, 2u);
    display_.Update(0);
    // The live ribbon hands its look over and vanishes.
    EXPECT_FLOAT_EQ(display_.CurrentColor().a, 0.0f);
    // While game time stands still the ghosts hold.
    Game::Instance().TimeMultiplier(0.0f);
    for (int i = 0; i < 10; ++i) {
        display_.Update(0);
    }
    EXPECT_EQ(display_.UnrecognisedGhosts().size(), 1u);
    Game::Instance().TimeMultiplier(1.0f);
    float elapsed = 0.1f;   // the first update above ran in time
    // Three more updates bring the time to 0.4 s, short of the first ghost's 0.5 s; the update
    // after the loop reaches it. The bound lies between two steps, so rounding cannot change the
    // count.
    for (; elapsed < 0.35f; elapsed += 0.1f) {
        display_.Update(0);
    }
    EXPECT_EQ(display_.UnrecognisedGhosts().size(), 1u);
    display_.Update(0);
    EXPECT_TRUE(display_.UnrecognisedGhosts().empty());
    ASSERT_EQ(display_.RecognisedGhosts().size(), 1u);
    // After 0.5 s of 2 s a quarter of the red is gone: 0.75 * 0.75 = 0.5625.
    EXPECT_NEAR(display_.RecognisedGhosts()[0].current.r, 0.75f * (1 - 0.5f / 2.0f), 0.01f);
    for (int i = 0; i < 15; ++i) {
        display_.Update(0);
    }
    EXPECT_TRUE(display_.RecognisedGhosts().empty());
}

TEST_F(GestureStrokeDisplayTest, TheOverlayDarkensToThreeQuartersInHalfASecondEvenInStoppedTime) {
    EXPECT_EQ(display_.OverlayAlpha(), 0.0f);
    Game::Instance().TimeMultiplier(0.0f);
    display_.FadeOverlay(true);
    // 0.75 over 0.5 s is 0.15 a frame; the sixth value checks that the darkening stops there.
    const float expected[] = {0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.75f};
    for (float alpha : expected) {
        display_.Update(0);
        EXPECT_NEAR(display_.OverlayAlpha(), alpha, 1e-3f);
    }
    display_.FadeOverlay(false);
    for (int i = 0; i < 5; ++i) {
        display_.Update(0);
    }
    EXPECT_EQ(display_.OverlayAlpha(), 0.0f);
}

// The same display drawing into a real back buffer.
class GestureStrokePixelTest : public Talvek::Test::UIRenderFixture {
protected:
    void SetUp() override {
        UIRenderFixture::SetUp();
        Game::Instance().Size(Vector2(Width, Height));
        Game::Instance().TimeMultiplier(1.0f);
        Game::Instance().FrameTime(0.0f);
        for (const char* path : {"Materials/UI/Gesture/GestureLine.mat.bin", "Materials/UI/Gesture/GestureOverlay.mat.bin",
                                 "Materials/UI/Gesture/GestureParticle.mat.bin", "Materials/UI/BlackPixel.mat.bin"}) {
            ASSERT_TRUE(materials_->LoadImmediate(path).Loaded()) << path;
        }
        display_.Bind({&graphics_, &queue_, materials_.get(), &sync_});
        ASSERT_TRUE(display_.Init());
    }
    void TearDown() override {
        display_.Unload();
        UIRenderFixture::TearDown();
    }
    void draw() {
        display_.Update(0);
        sync_.Synchronize();
        queue_.Draw();
    }
    // Offsets count from the centre with y upwards, while pixel rows count downwards: at(4, -18)
    // reads 18 rows below the middle.
    Talvek::Test::Rgba at(float x, float y) { return Pixel(unsigned(Width / 2 + x), unsigned(Height / 2 - y)); }

    GestureStrokeDisplay display_;
};

TEST_F(GestureStrokePixelTest, TheRibbonLightsItsPathNotBesideItAndItsFirstEdgeIsClear) {
    // A line 18 pixels below the centre, from x = -28 to 28.
    for (float x : {-28.0f, -8.0f, 12.0f, 28.0f}) {
        display_.Points().push_back(Vector2(x / (Width / 2.0f), -18.0f / (Height / 2.0f)));
    }
    display_.StartFade(WHITE, WHITE, 1.0f);
    draw();
    EXPECT_GT(at(4, -18).r, 100);
    EXPECT_LT(at(4, 22).r, 8);    // 40 pixels beside the path
    EXPECT_LT(at(-27, -18).r, 40);  // the ribbon's first edge
}

TEST_F(GestureStrokePixelTest, TheOverlayDarkensTheScene) {
    uiCamera_.ClearColor(Color(1, 1, 1, 1));
    draw();
    EXPECT_GT(at(0, 0).r, 250);
    // One frame of 0.5 s runs the whole overlay fade, so a single draw leaves a quarter of the
    // white: 0.25 * 255 is about 64.
    Game::Instance().FrameTime(0.5f);
    display_.FadeOverlay(true);
    draw();
    EXPECT_NEAR(at(0, 0).r, 64, 4);
    // To the window's very edges.
    EXPECT_NEAR(Pixel(0, 0).r, 64, 4);
    EXPECT_NEAR(Pixel(Width - 1, Height - 1).r, 64, 4);
}

}  // namespace
}  // namespace Quillmoor
