// The options screen: the resolution shown and stepped through, its layout on a wide window,
// the screen without any display mode, a knob heard while dragged and stored when let go, and
// the full-screen tick, applied and stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioManager.h"
#include "engine/graphics/ui/BitmapTextSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/app/QuillmoorGame.h"
#include "game/ui/UIOptionFamilyControllerSystem.h"
#include "game/ui/UISliderSystem.h"
#include "tests/game/framework/TemporaryHome.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;
using S = UIOptionFamilyControllerSystem;

// Fixture for the options screen. The audio manager, the game and SettingsFilePath outlive a test,
// so what a test changes there has to be put back by TearDown or by the test itself.
class UIOptionTest : public Testing::MenuFixture {
protected:
    void TearDown() override {
        Talvek::AudioManager::Instance().MusicVolume(1.0f);
        Talvek::Game::Instance().Fullscreen(false);
        // The temporary home is a local of the test body and is already destroyed here, so the
        // path into it must not reach the next test.
        SettingsFilePath.clear();
        MenuFixture::TearDown();
    }
    // The game's settings file in the home's user folder, as the game names it.
    void settingsIn(const Quillmoor::Test::TemporaryHome& home) {
        std::filesystem::create_directories(home.UserFolder());
        SettingsFilePath = (home.UserFolder() / "Settings.yml").string();
    }
    // The settings file's text once the deferred changes have run on the "main thread".
    static std::string settingsAfterTheSeam() {
        Talvek::Game::Instance().SyncPoint().FinishDeferredCalls();
        std::ifstream file(SettingsFilePath);
        std::stringstream settings;
        // A file that could not be opened leaves the text empty, so a missing settings file shows
        // up as a failed search in the caller.
        settings << file.rdbuf();
        return settings.str();
    }
    // Builds the screen's parts first and the controller that works on them last, then replaces
    // its mode list. The tests so depend on the modes they pass and not on the machine's display;
    // an empty list plays a display without modes. The screen is still closed on return.
    UIOptionFamilyControllerHandle makeOptions(const std::vector<Vector2>& modes) {
        make("UIResText", {transformAt({0, 0, 0}), Testing::Record(Talvek::ComponentTypeId::BitmapText)});
        panel("UIOptionBG", {0, 0, 0.35f});
        button("UIApply", {0, 0.2f, 0.3f});
        button("UIOptionBack", {0, -0.4f, 0.3f});
        button("UITick", {0.4f, 0.05f, 0.3f});
        button("UIOptionLeft", {-0.4f, 0.35f, 0.3f});
        button("UIOptionRight", {0.4f, 0.35f, 0.3f});
        for (const char* knob : {"UIKnobBGM", "UIKnobSFX"}) {
            // Character 6 is the first one after "UIKnob": 'B' puts the music knob at y -0.15, 'S'
            // the other at -0.3. Both start at x -0.3 with a right limit of 0.3, a span of 0.6
            // with its middle at 0.
            picture(knob, {-0.3f, knob[6] == 'B' ? -0.15f : -0.3f, 0.3f}, {0.03f, 0.05f},
                    {Testing::Record(Talvek::ComponentTypeId::UIButton), Testing::Record(InteractiveUIButtonSystem::Id),
                     Testing::Record(UISliderSystem::Id).Set("RightLimit", 0.3f)},
                    {1, 1, 1}, 0.0f);
        }
        make("UIOptionFamilyEntity", {Testing::Record(S::Id)});
        options_ = of<UIOptionFamilyControllerHandle>("UIOptionFamilyEntity");
        options_.Family()->Resolutions(modes);
        return options_;
    }
    std::string text() { return of<Talvek::BitmapTextHandle>("UIResText").Text().Str(); }
    // Zero means shown; any other value counts as hidden.
    bool textShown() { return of<Talvek::BitmapTextHandle>("UIResText").SuppressRender() == 0; }

    UIOptionFamilyControllerHandle options_;
};

TEST_F(UIOptionTest, AWideWindowShowsItsModeAfterTheFadeWithTheRowsDrawnIn) {
    screen(1920, 1080);
    makeOptions({{800, 600}, {1280, 720}, {1920, 1080}});
    options_.Show(true);
    // The fade ends between the two checks: at 0.4 s the text is still hidden, at 0.55 s it is
    // there.
    wait(0.4f);
    EXPECT_FALSE(textShown());
    wait(0.15f);
    EXPECT_TRUE(textShown());
    EXPECT_EQ(text(), "1920x1080");
    // The parts were made at x 0.4 for a 4:3 window. At 16:9 that shrinks by (4/3) / (16/9) =
    // 0.75, which gives 0.3.
    EXPECT_NEAR(resizeOf("UIOptionLeft").Position().x, -0.3f, 1e-4f);
    EXPECT_NEAR(resizeOf("UIOptionRight").Position().x, 0.3f, 1e-4f);
    EXPECT_NEAR(resizeOf("UITick").Position().x, 0.3f, 1e-4f);
    // The text, laid out in pixels, sits between the arrows: at their row, on the middle.
    const Vector3 textAt = of<Talvek::TransformHandle>("UIResText").Position();
    EXPECT_NEAR(textAt.x, 0.0f, 1e-3f);
    // Half the window's height is 540 pixels, so the arrows' row at 0.35 lies 189 pixels above the
    // middle.
    EXPECT_NEAR(textAt.y, 0.35f * 540, 1e-2f);
    click("UIOptionRight");   // the last mode: no wrap
    EXPECT_EQ(text(), "1920x1080");
    // Three clicks for two steps: from 1920x1080 to 1280x720, to 800x600, and the third must stay
    // on the first mode and not wrap round to the last.
    click("UIOptionLeft");
    click("UIOptionLeft");
    click("UIOptionLeft");
    EXPECT_EQ(text(), "800x600");
    EXPECT_EQ(options_.Family()->ResolutionIndex(0), 0u);
}

// With an empty list the text falls back to the window's own size. Everything that would pick or
// apply a mode is off, while the way back stays usable.
TEST_F(UIOptionTest, WithoutModesTheTextShowsTheWindowAndTheArrowsStayOff) {
    makeOptions({});
    options_.Show(true);
    wait(0.6f);
    EXPECT_EQ(text(), "640x480");
    EXPECT_FALSE(enabled("UIOptionLeft"));
    EXPECT_FALSE(enabled("UIOptionRight"));
    EXPECT_FALSE(enabled("UIApply"));
    EXPECT_TRUE(enabled("UIOptionBack"));
    // No expectation follows: the click on the disabled button only has to be survived.
    click("UIApply");
}

TEST_F(UIOptionTest, AKnobIsHeardWhileDraggedAndStoredWhenLetGoOverIt) {
    Quillmoor::Test::TemporaryHome home;
    settingsIn(home);
    // Both objects outlive the test, so the listener added here is removed again below.
    Talvek::Game::Instance().AddListener(&QuillmoorGame::Instance());
    makeOptions({{640, 480}});
    Talvek::AudioManager::Instance().MusicVolume(1.0f);
    options_.Show(true);
    wait(0.6f);
    // Volume 1 belongs to the right limit, so opening the screen has moved the knob from -0.3 to
    // 0.3.
    EXPECT_NEAR(resizeOf("UIKnobBGM").Position().x, 0.3f, 1e-4f);   // at the heard volume
    cursor_ = centre("UIKnobBGM");
    // One frame with the cursor over the knob and the button still up, so that the next frame is
    // the press.
    step();
    leftDown_ = true;
    step();
    // The knob was grabbed at its centre, so it follows to x 0, and (0 + 0.3) / 0.6 gives the
    // volume 0.5. The unchanged y keeps the cursor over the knob for the release.
    cursor_ = {0.0f, cursor_.y};
    step();
    EXPECT_NEAR(Talvek::AudioManager::Instance().MusicVolume(), 0.5f, 0.01f);
    leftDown_ = false;
    step();
    // Runs the deferred work while the game is still a listener; keep this before the removal.
    const std::string settings = settingsAfterTheSeam();
    Talvek::Game::Instance().RemoveListener(&QuillmoorGame::Instance());
    EXPECT_NEAR(QuillmoorGame::Instance().musicVolume_, 0.5f, 0.01f);
    EXPECT_NE(settings.find("MusicVolume"), std::string::npos) << settings;
    // TearDown resets the audio manager's volume but not this field of the game.
    QuillmoorGame::Instance().musicVolume_ = 1.0f;
}

TEST_F(UIOptionTest, TheTickSwitchesFullScreenAndRewritesTheSettingsFile) {
    Quillmoor::Test::TemporaryHome home;
    settingsIn(home);
    Talvek::Game::Instance().Fullscreen(false);
    Talvek::Game::Instance().SaveSettings(SettingsFilePath);
    // The file must first hold "false"; otherwise finding "true" at the end would not prove that
    // the tick rewrote it.
    ASSERT_NE(settingsAfterTheSeam().find("Fullscreen: false"), std::string::npos);
    makeOptions({{640, 480}});
    options_.Show(true);
    wait(0.6f);
    click("UITick");
    // The choice changes with the click itself. The game's own flag is checked only after the
    // deferred calls have run.
    EXPECT_TRUE(options_.Family()->FullscreenChoice(0));
    EXPECT_FLOAT_EQ(opacity("UITick"), 1.0f);
    const std::string settings = settingsAfterTheSeam();
    EXPECT_TRUE(Talvek::Game::Instance().Fullscreen());
    EXPECT_NE(settings.find("Fullscreen: true"), std::string::npos) << settings;
}

}  // namespace
}  // namespace Quillmoor
