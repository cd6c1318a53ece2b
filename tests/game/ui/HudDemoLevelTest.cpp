// The demo level's heads-up bar drawn through the game: it fades in full, and a hit that
// takes half the Player's health shrinks the health bar to half its width over its dark
// background. The frame is saved as build/artifacts/HudFrame.png.
#include <gtest/gtest.h>

#include "engine/world/TransformSystem.h"
#include "game/player/LaylaSystem.h"
#include "game/ui/UIOverlayInteractIconSystem.h"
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
        LaylaHandle player = entity("Player").Get<LaylaHandle>();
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


// At the start the welcome prompt comes up, and the icon over the gate switch, 4.5 units from
// her, shows over the switch where the main camera sees it.
TEST_F(HudDemoLevelTest, TheStartShowsItsPromptAndTheGateSwitchIcon) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    runFor(1.5f);
    float prompt = 0, icon = 0;
    Talvek::Vector3 iconAt;
    Talvek::Vector2 switchAt;
    atSeam([&] {
        const auto opacity = [](const char* name) {
            Talvek::SpriteHandle sprite = entity(name).Get<Talvek::SpriteHandle>();
            return sprite.Exists() ? sprite.Opacity() : -1.0f;
        };
        prompt = opacity("UITutorialStart");
        icon = opacity("GateIcon");
        Talvek::UIResizeHandle place = entity("GateIcon").Get<Talvek::UIResizeHandle>();
        iconAt = place.Position();
        Talvek::TransformHandle target = entity("GateSwitch").Get<Talvek::TransformHandle>();
        switchAt = viewPoint(target.WorldPosition());
    });
    EXPECT_FLOAT_EQ(prompt, 1.0f);
    EXPECT_FLOAT_EQ(icon, 1.0f);
    EXPECT_NEAR(iconAt.x, switchAt.x, 0.01f) << "over the switch";
    EXPECT_NEAR(iconAt.y, switchAt.y, 0.01f);
    const std::vector<uint8_t> pixels = readFrame();
    const Quillmoor::Test::Pixel p = at(pixels, iconAt.x, iconAt.y);
    EXPECT_TRUE(p.r > 200 && p.g > 170 && p.b < 90) << p.r << " " << p.g << " " << p.b;
    const Quillmoor::Test::Pixel plate = at(pixels, 0.3f, -0.625f);
    EXPECT_TRUE(plate.b > 120 && plate.r < 60) << plate.r << " " << plate.g << " " << plate.b;
}

}  // namespace
}  // namespace Quillmoor
