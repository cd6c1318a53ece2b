// The demo level's heads-up bar drawn through the game: it fades in full, and a hit that
// takes half the Player's health shrinks the health bar to half its width over its dark
// background. The frame is saved as build/artifacts/HudFrame.png.
#include <gtest/gtest.h>

#include "game/player/LaylaSystem.h"
#include "tests/game/ui/UILevelFixture.h"

namespace Quillmoor {
namespace {

// The health bar as authored: its left edge, width (in heights, so in x units times 0.75 on
// a 4:3 window) and height.
constexpr float LEFT = -0.72f;
constexpr float SPAN = 0.5f * 0.75f * 2.0f;
constexpr float ROW = 0.9f;

bool red(const Test::Pixel& p) { return p.r > 200 && p.g < 40 && p.b < 40; }
bool darkRed(const Test::Pixel& p) { return p.r > 50 && p.r < 80 && p.g < 25 && p.b < 25; }

class HudDemoLevelTest : public Test::UILevelFixture {};

TEST_F(HudDemoLevelTest, AHitShrinksTheHealthBar) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    runFor(1.5f);   // past the opening fade from black
    std::vector<uint8_t> pixels = readFrame();
    EXPECT_TRUE(red(at(pixels, LEFT + SPAN * 0.25f, ROW)));
    EXPECT_TRUE(red(at(pixels, LEFT + SPAN * 0.9f, ROW)));

    // Her own update hands the bar the health the hit left.
    atSeam([] {
        LaylaHandle player;
        entity("Player").GetLayla(player);
        ASSERT_TRUE(player.Exists());
        player.Health(player.MaxHealth() * 0.5f);
    });
    runFor(0.6f);
    pixels = readFrame();
    saveFrame(pixels, "HudFrame.png");
    EXPECT_TRUE(red(at(pixels, LEFT + SPAN * 0.25f, ROW)));
    EXPECT_TRUE(red(at(pixels, LEFT + SPAN * 0.45f, ROW)));
    EXPECT_TRUE(darkRed(at(pixels, LEFT + SPAN * 0.55f, ROW)));
    EXPECT_TRUE(darkRed(at(pixels, LEFT + SPAN * 0.9f, ROW)));
}

}  // namespace
}  // namespace Quillmoor
