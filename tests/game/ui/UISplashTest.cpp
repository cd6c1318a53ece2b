// The splash: which menu the saved game selects, the countdown and the inputs that cut it.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/app/GameDataSystem.h"
#include "game/app/StateGame.h"
#include "game/ui/UISplashFamilyControllerSystem.h"
#include "tests/game/framework/TemporaryHome.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

using S = UISplashFamilyControllerSystem;

// The piece that counts runs from the last slash to the first dash:
// "Data/Worlds/unhealthy-boss-arena_v02.wld.bin" gives "unhealthy". It has to match as a whole,
// since "unhealthy" also contains "healthy". An empty name, as without a save, selects the healthy
// menu.
TEST(UISplashKindTest, TheSavedFileNamesFirstPieceSelectsTheMenu) {
    const struct {
        const char* saved;
        S::LevelKind kind;
    } cases[] = {
        {"", S::Healthy},
        {"Data/Worlds/healthy-level-1_v02.wld.bin", S::Healthy},
        {"Data/Worlds/unhealthy-boss-arena_v02.wld.bin", S::Unhealthy},
        {"Data/Worlds/swamp-level-1_v03.wld.bin", S::Other},
        {"Data/Worlds/elder-grove.wld.bin", S::Other},
        {"Data/Worlds/Healthy-level-1.wld.bin", S::Other},   // case-sensitive
        {"unhealthy-x", S::Unhealthy},                       // no folder
        {"Data/healthy-maps/swamp.wld.bin", S::Other},       // only the file name counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::KindOf(c.saved), c.kind) << c.saved;
    }
}

class UISplashTest : public Testing::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // An empty path marks that the splash has not switched yet; the tests wait for it to be
        // filled.
        StateGame::Instance().worldPath_ = "";
    }
    void TearDown() override {
        // The state object outlives the test, so the next one finds the splash's path again.
        StateGame::Instance().worldPath_ = "Data/Worlds/Splash.wld.bin";
        MenuFixture::TearDown();
    }
    // withSave adds only the component that reads saves. The saved file itself comes from a
    // SaveGame call in the test, so the two can be combined freely.
    void makeSplash(bool withSave, float timer = 15.0f) {
        if (withSave) {
            make("GameData", {Testing::Record(GameDataSystem::Id)});
        }
        make("Splash", {Testing::Record(S::Id)
                            .Set("HealthyLevel", Talvek::FixedString("Healthy.wld.bin"))
                            .Set("UnhealthyLevel", Talvek::FixedString("Unhealthy.wld.bin"))
                            .Set("SwampLevel", Talvek::FixedString("Swamp.wld.bin"))
                            .Set("Timer", timer)});
    }
    static std::string next() { return StateGame::Instance().worldPath_; }
    // As a member it is in place before SetUp and lasts through TearDown.
    Quillmoor::Test::TemporaryHome home_;
};

TEST_F(UISplashTest, WaitsItsTimeOnTheRealClockThenGoesToTheMenuOfTheSave) {
    {
        GameDataSystem saves;
        ASSERT_TRUE(saves.SaveGame("Data/Worlds/unhealthy-boss-arena_v02.wld.bin"));
    }
    // A countdown on scaled time would stand still at 0. Making the splash must set the speed back
    // to 1.
    Talvek::Game::Instance().TimeMultiplier(0.0f);   // left by a paused game
    makeSplash(true, 1.0f);
    EXPECT_FLOAT_EQ(Talvek::Game::Instance().TimeMultiplier(), 1.0f);
    wait(0.9f);
    EXPECT_EQ(next(), "");
    // 0.9 + 0.15 = 1.05 s, just past the timer of 1 s.
    wait(0.15f);
    EXPECT_EQ(next(), "Unhealthy.wld.bin");
}

TEST_F(UISplashTest, WithoutASaveOrASaveComponentItGoesToTheHealthyMenu) {
    {
        GameDataSystem saves;
        // A swamp save lies on disk, yet the healthy menu is expected: without the component the
        // file must not be consulted.
        ASSERT_TRUE(saves.SaveGame("Data/Worlds/swamp-level-1_v03.wld.bin"));
    }
    makeSplash(false, 0.01f);
    step();
    EXPECT_EQ(next(), "Healthy.wld.bin");
}

TEST_F(UISplashTest, EachSkipInputSwitchesInTheSameFrame) {
    const struct {
        const char* what;
        unsigned key;      // 0: a mouse button instead
        unsigned button;
    } cases[] = {{"Esc", 27, 0}, {"Enter", 13, 0}, {"Space", 32, 0}, {"left button", 0, 1}, {"right button", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row's splash has already switched, so each row gets a new world, which is
        // handed the factory again, and an empty path.
        resetWorld();
        world_->Factory(&factory_);
        StateGame::Instance().worldPath_ = "";
        // The default timer of 15 s cannot run out within these few frames, so a switch can only
        // come from the input.
        makeSplash(true);
        step();
        if (c.key != 0) {
            keyboard_.Hold(c.key, true);
            step();
            keyboard_.Hold(c.key, false);
        } else {
            // This frame is driven by hand, because step() takes no argument for which button is
            // down.
            keyboard_.Step();
            mouse_.Frame(c.button, true, cursor_);
            frame(DT);
            mouse_.Frame(c.button, false, cursor_);
        }
        EXPECT_EQ(next(), "Healthy.wld.bin");
    }
}

}  // namespace
}  // namespace Quillmoor
