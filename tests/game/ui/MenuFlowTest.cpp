// The menus through the game: the splash leads to the menu of the save, a new game asks first
// and starts the intro, Continue loads the saved level, Quit ends the loop, and Esc
// pauses the demo level. Frames are saved as build/artifacts/MenuFrame.png and PauseFrame.png.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/app/Game.h"
#include "engine/foundation/os/VirtualKey.h"
#include "game/app/GameDataSystem.h"
#include "game/app/StateGame.h"
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"
#include "tests/game/framework/TemporaryHome.h"
#include "tests/game/ui/UILevelFixture.h"

namespace Quillmoor {
namespace {

using std::chrono::seconds;

constexpr const char* SPLASH = "Data/Worlds/Splash.wld.bin";
constexpr const char* MENU = "Data/Worlds/MainMenu.wld.bin";
constexpr const char* UNHEALTHY_MENU = "Data/Worlds/MainMenuUnhealthy.wld.bin";
constexpr const char* INTRO = "Data/Worlds/healthy-intro.wld.bin";

// Where the menu's buttons sit in the UI plane (as the menu data places them).
constexpr float START_Y = 0.42f, CONTINUE_Y = 0.24f, QUIT_Y = -0.48f;
// A point of a button's face beside its word.
constexpr float FACE_X = 0.19f;
constexpr float YES_X = -0.2f, YES_Y = -0.08f;

// The resting and the highlighted buttons' faces (the Normal and Lit looks of words.cmake), and
// the pause panel's.
const Quillmoor::Test::Pixel NORMAL{70, 78, 110};
const Quillmoor::Test::Pixel LIT{235, 190, 90};
const Quillmoor::Test::Pixel PAUSE_PANEL{31, 31, 46};

bool near(const Quillmoor::Test::Pixel& p, const Quillmoor::Test::Pixel& q, int by) {
    return std::abs(p.r - q.r) <= by && std::abs(p.g - q.g) <= by && std::abs(p.b - q.b) <= by;
}

class MenuFlowTest : public Test::UILevelFixture {
protected:
    // The cursor goes to the point of the UI plane and the left button clicks there.
    void clickAt(float x, float y) {
        void* window = Talvek::Game::Instance().Window()->Handle();
        const int column = int((x + 1) * 0.5f * WIDTH), row = int((1 - y) * 0.5f * HEIGHT);
        Talvek::Test::PushMotion(window, column, row);
        settle();
        // A button event carries a cursor place of its own (none here): the motion puts it back.
        for (bool down : {true, false}) {
            Talvek::Test::PushButton(window, 1, down);
            Talvek::Test::PushMotion(window, column, row);
            settle();
        }
    }
    void pressKey(uint8_t virtualKey) {
        key(virtualKey, true);
        settle();
        key(virtualKey, false);
        settle();
    }
    // Frames until the game state runs that world with its entity of that name.
    bool reach(const char* path, const char* name) {
        return frameUntil([&] { return state().worldPath_ == path && world() != nullptr && entity(name).Exists(); },
                          seconds(10));
    }

    Quillmoor::Test::TemporaryHome home_;
};

TEST_F(MenuFlowTest, TheSplashLeadsToTheMenuAndANewGameStartsTheIntro) {
    start(SPLASH);
    ASSERT_NE(world(), nullptr);
    focus();
    clickAt(0.8f, -0.8f);   // any click cuts the splash short (away from the menu that follows)
    ASSERT_TRUE(reach(MENU, "UIMainMenuFamilyEntity"));
    runFor(1.3f);
    Talvek::Test::PushMotion(Talvek::Game::Instance().Window()->Handle(), WIDTH / 2, int((1 - START_Y) * 0.5f * HEIGHT));
    runFor(0.2f);
    std::vector<uint8_t> pixels = savedFrame("MenuFrame.png");
    ASSERT_FALSE(pixels.empty());
    // No save: Continue is drawn at a quarter of its colour; Start under the cursor is lit.
    const Quillmoor::Test::Pixel grey = at(pixels, FACE_X, CONTINUE_Y);
    EXPECT_TRUE(near(grey, {NORMAL.r / 4, NORMAL.g / 4, NORMAL.b / 4}, 2)) << grey.r << " " << grey.g << " " << grey.b;
    EXPECT_TRUE(near(at(pixels, FACE_X, START_Y), LIT, 2));
    EXPECT_TRUE(near(at(pixels, FACE_X, QUIT_Y), NORMAL, 2));

    clickAt(0, START_Y);
    runFor(0.7f);
    clickAt(YES_X, YES_Y);
    ASSERT_TRUE(reach(INTRO, "Player"));
    EXPECT_EQ(GameDataSystem::SavedName(), INTRO);
}

TEST_F(MenuFlowTest, ASavedLevelSelectsItsMenuAndContinueLoadsIt) {
    {
        GameDataSystem saves;
        ASSERT_TRUE(saves.SaveGame("Data/Worlds/unhealthy-boss-arena_v02.wld.bin"));
    }
    start(SPLASH);
    focus();
    pressKey(Talvek::VirtualKey::Space);
    ASSERT_TRUE(reach(UNHEALTHY_MENU, "UIMainMenuFamilyEntity"));
    {
        GameDataSystem saves;
        ASSERT_TRUE(saves.SaveGame(DEMO_LEVEL));
    }
    changeLevel(MENU);
    ASSERT_TRUE(reach(MENU, "UIMainMenuFamilyEntity"));
    runFor(1.3f);
    clickAt(0, CONTINUE_Y);
    ASSERT_TRUE(reach(DEMO_LEVEL, "Player"));
}

TEST_F(MenuFlowTest, QuitAndYesEndTheLoop) {
    start(MENU);
    focus();
    runFor(1.3f);
    clickAt(0, QUIT_Y);
    runFor(0.7f);
    clickAt(YES_X, YES_Y);
    EXPECT_TRUE(Talvek::Game::Instance().Exiting());
}

TEST_F(MenuFlowTest, EscPausesTheDemoLevelAndDimsItsPanelUnderAScreen) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    runFor(0.5f);
    pressKey(Talvek::VirtualKey::Escape);
    runFor(0.7f);
    EXPECT_FLOAT_EQ(Talvek::Game::Instance().TimeMultiplier(), 0.0f);
    // The panel's top beside its title, above the options screen that will cover the rest.
    const Quillmoor::Test::Pixel bright = at(readFrame(), 0.25f, 0.56f);
    EXPECT_TRUE(near(bright, PAUSE_PANEL, 2)) << bright.r << " " << bright.g << " " << bright.b;
    clickAt(0, 0.08f);   // options
    runFor(0.7f);
    std::vector<uint8_t> pixels = savedFrame("PauseFrame.png");
    ASSERT_FALSE(pixels.empty());
    const Quillmoor::Test::Pixel dimmed = at(pixels, 0.25f, 0.56f);
    EXPECT_FALSE(near(dimmed, PAUSE_PANEL, 2)) << "the panel shows the frozen scene through it";
    pressKey(Talvek::VirtualKey::Escape);
    runFor(0.7f);
    EXPECT_FLOAT_EQ(Talvek::Game::Instance().TimeMultiplier(), 1.0f);
}

}  // namespace
}  // namespace Quillmoor
