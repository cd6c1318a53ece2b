// The game as a player meets it, run by GameMain's own main loop on the offscreen driver with a
// fresh home: the splash, the healthy menu, a new game through the intro into the first level,
// walking, the pause screen and its options, back to the menu and out; then a second run in the
// same home, whose menu offers Continue into the saved intro. A driver hooked into the frame
// handshake (where the update thread waits) plays the keys and clicks, advances the clock
// 1/60 s a frame, checks the game's state after each step and saves the frame as
// build/artifacts/Flow-NN-<step>.png.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/app/Game.h"
#include "engine/foundation/os/VirtualKey.h"
#include "engine/foundation/os/Window.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/ui/BitmapTextSystem.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/app/GameDataSystem.h"
#include "game/app/GameMain.h"
#include "game/app/QuillmoorGame.h"
#include "game/app/StateGame.h"
#include "tests/engine/graphics/device/ImageFiles.h"
#include "tests/game/framework/LeanImageChain.h"
#include "tests/game/framework/TemporaryHome.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowEvents.h"

namespace Quillmoor {
namespace {

namespace fs = std::filesystem;

constexpr int WIDTH = 480, HEIGHT = 360;   // 4:3, as the menus are laid out, at the smallest size allowed
constexpr const char* SPLASH = "Data/Worlds/Splash.wld.bin";
constexpr const char* MENU = "Data/Worlds/MainMenu.wld.bin";
constexpr const char* INTRO = "Data/Worlds/healthy-intro.wld.bin";
constexpr const char* FIRST = "Data/Worlds/healthy-level-1_v02.wld.bin";

// Where the buttons sit in the UI plane, as the menu data places them.
constexpr float START_Y = 0.42f, CONTINUE_Y = 0.24f, MENU_QUIT_Y = -0.48f;
// A point of a button's face beside its word.
constexpr float FACE_X = 0.19f;
constexpr float YES_X = -0.2f, YES_Y = -0.08f;
constexpr float PAUSE_OPTIONS_Y = 0.08f, PAUSE_QUIT_Y = -0.43f;
// The resting button face (the Normal look of words.cmake); a disabled button shows a quarter of it.
constexpr int NORMAL_R = 70, NORMAL_G = 78, NORMAL_B = 110;

// The frame clock: the driver moves it on by 1/60 s at every handshake.
constexpr uint64_t TICKS_PER_SECOND = 600;
uint64_t now = 1;
uint64_t clock() { return now; }

Talvek::World* world() { return StateGame::Instance().World(); }
Talvek::EntityHandle entity(const char* name) {
    Talvek::EntityHandle found;
    if (world() != nullptr) {
        world()->EntityByName(found, name);
    }
    return found;
}
template <class Handle>
Handle of(const char* name) {
    Handle handle = entity(name).Get<Handle>();
    return handle;
}
bool inWorld(const char* path, const char* name) {
    return StateGame::Instance().worldPath_ == path && world() != nullptr && entity(name).Exists();
}
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
void* window() { return Talvek::Game::Instance().Window()->Handle(); }
int column(float x) { return std::clamp(int((x + 1) * 0.5f * WIDTH), 0, WIDTH - 1); }
int row(float y) { return std::clamp(int((1 - y) * 0.5f * HEIGHT), 0, HEIGHT - 1); }
// How far the frame's pixel at a point of the UI plane is from a colour (the sum over R, G, B).
int distance(const std::vector<uint8_t>& pixels, float x, float y, int r, int g, int b) {
    const uint8_t* p = &pixels[(std::size_t(row(y)) * WIDTH + column(x)) * 4];
    return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b);
}
// A level frame shows the level: a quarter of its pixels at least are more than near-black,
// even while the level's opening fade still dims it, when its turf, stone and wood lie only a
// few steps above black (a frame read off a cleared back buffer is black throughout).
void expectScene(const std::vector<uint8_t>& pixels, const std::string& step) {
    std::size_t lit = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        lit += std::max({pixels[i], pixels[i + 1], pixels[i + 2]}) > 3;
    }
    EXPECT_GE(lit * 4, pixels.size() / 4) << step << ": the frame is dark, " << lit << " pixels show";
}

// A list of tasks run one after another, one handshake at a time: a task returns true when
// done. A task that times out fails the test and ends the game.
class FlowDriver {
public:
    using Task = std::function<bool()>;

    void Then(Task task) { tasks_.push_back(std::move(task)); }
    void Do(std::function<void()> action) {
        Then([action] {
            action();
            return true;
        });
    }
    void Wait(float seconds) {
        auto frames = std::make_shared<int>(int(std::lround(seconds * 60)));
        Then([frames] { return (*frames)-- <= 0; });
    }
    void Until(const std::string& what, std::function<bool()> test, float seconds = 10) {
        auto frames = std::make_shared<int>(int(seconds * 60));
        Then([this, what, test, frames] {
            if (test()) {
                return true;
            }
            if ((*frames)-- <= 0) {
                fail_("timed out waiting for " + what);
            }
            return false;
        });
    }
    void Key(uint8_t virtualKey) {
        Do([virtualKey] { Talvek::Test::PushKey(window(), virtualKey, true); });
        Wait(0.05f);
        Do([virtualKey] { Talvek::Test::PushKey(window(), virtualKey, false); });
        Wait(0.05f);
    }
    void Move(float x, float y) {
        Do([x, y] { Talvek::Test::PushMotion(window(), column(x), row(y)); });
        Wait(0.05f);
    }
    // A button event carries no cursor place of its own: the motion after it puts it back.
    void Button(float x, float y, bool down) {
        Do([x, y, down] {
            Talvek::Test::PushButton(window(), 1, down);
            Talvek::Test::PushMotion(window(), column(x), row(y));
        });
        Wait(0.05f);
    }
    void Click(float x, float y) {
        Move(x, y);
        Button(x, y, true);
        Button(x, y, false);
    }
    // The frame drawn next, saved as build/artifacts/Flow-NN-<step>.png; the step's check
    // reads it at the handshake after. The back buffer is read by a call deferred to that
    // handshake: deferred calls run in the order queued and before the sync functions, so this
    // one runs ahead of the lit levels' G-buffer clear (deferred by the update thread during
    // the frame), which clears the back buffer too; a read among the sync functions finds a
    // lit level's frame black.
    void Snap(const std::string& step, std::function<void(const std::vector<uint8_t>&)> check = {}) {
        Do([this] {
            frame_.clear();
            Talvek::Game::Instance().SyncPoint().AddDeferredCall(
                Talvek::SyncPoint::Function::FromMethod<FlowDriver, &FlowDriver::readFrame_>(this), nullptr, 0);
        });
        Do([this, step, check] {
            if (frame_.size() != std::size_t(WIDTH) * HEIGHT * 4) {
                ADD_FAILURE() << step << ": the frame cannot be read (" << frame_.size() << " bytes, window "
                              << Talvek::Game::Instance().Size().x << " x " << Talvek::Game::Instance().Size().y << ")";
                return;
            }
            char number[8];
            std::snprintf(number, sizeof(number), "%02u", ++snaps_);
            const fs::path folder = fs::path(Talvek::Test::DataDir()).parent_path() / "artifacts";
            fs::create_directories(folder);
            const std::vector<uint8_t> png = Talvek::Test::EncodePng(WIDTH, HEIGHT, 32, frame_);
            std::ofstream(folder / ("Flow-" + std::string(number) + "-" + step + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
            if (check) {
                check(frame_);
            }
        });
    }

    // At each handshake: the clock moves on a frame and the current task runs.
    void Tick(void*) {
        now += TICKS_PER_SECOND / 60;
        if (!tasks_.empty() && tasks_.front()()) {
            tasks_.pop_front();
            ++done_;
        }
    }
    bool Finished() const { return tasks_.empty(); }
    unsigned Done() const { return done_; }

private:
    // The back buffer as the last frame left it (empty when it cannot be read).
    void readFrame_(void*) {
        Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem();
        if (!graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, frame_)) {
            frame_.clear();
        }
    }
    void fail_(const std::string& what) {
        ADD_FAILURE() << "step " << snaps_ << "+: " << what;
        tasks_.clear();
        Talvek::Game::Instance().Exit();
    }

    std::deque<Task> tasks_;
    std::vector<uint8_t> frame_;
    unsigned snaps_ = 0;
    unsigned done_ = 0;
};

// One run of the game, GameMain from start to end, with the driver at the handshakes and the
// frame clock under its hand. Each run starts as a fresh process would: at the splash (the
// first run left the menu as the world to load), and with the game's listener not yet on the
// engine, so that GameMain's adding it leaves it there once.
int play(FlowDriver& flow) {
    Talvek::Game& game = Talvek::Game::Instance();
    StateGame::Instance().worldPath_ = SPLASH;
    game.RemoveListener(QuillmoorGame::InstancePtr());
    game.TestClock(&clock, TICKS_PER_SECOND);
    const auto driver = Talvek::SyncPoint::Function::FromMethod<FlowDriver, &FlowDriver::Tick>(&flow);
    game.SyncPoint().AddSyncFunc(driver);
    const int result = GameMain();
    game.SyncPoint().RemoveSyncFunc(driver);
    game.TestClock(nullptr, 0);
    return result;
}

TEST(GameFlowTest, SplashMenuNewGameIntroLevelPauseOptionsMenuQuitThenContinueInASecondRun) {
    Quillmoor::Test::TemporaryHome home;
    const Quillmoor::Test::LeanImageChain lean;   // the levels composite "Lighting" and "Forward"
    fs::create_directories(home.UserFolder());
    const fs::path settings = home.UserFolder() / "Settings.yml";
    std::ofstream(settings) << "Settings:\n  Fullscreen: false\n  Width: 480\n  Height: 360\n";
    unsetenv("QUILLMOOR_START_WORLD");
    ASSERT_EQ(chdir(Talvek::Test::DataDir().c_str()), 0);

    FlowDriver flow;
    flow.Do([] { Talvek::Test::PushFocus(window()); });
    flow.Until("the splash", [] { return inWorld(SPLASH, "UISplashFamilyEntity"); });
    flow.Wait(0.2f);
    flow.Snap("splash");
    flow.Click(0.8f, -0.8f);   // any click cuts the splash short, away from the menu's buttons
    flow.Until("the healthy menu", [] { return inWorld(MENU, "UIMainMenuFamilyEntity"); });
    flow.Wait(1.3f);
    flow.Move(0, START_Y);
    flow.Wait(0.2f);
    flow.Snap("menu", [](const std::vector<uint8_t>& pixels) {
        EXPECT_LE(distance(pixels, FACE_X, CONTINUE_Y, NORMAL_R / 4, NORMAL_G / 4, NORMAL_B / 4), 6)
            << "Continue, with no save, is grey";
    });
    flow.Click(0, START_Y);
    flow.Wait(0.7f);
    flow.Snap("new-game");
    flow.Click(YES_X, YES_Y);
    flow.Until("the save naming the intro", [] { return GameDataSystem::SavedName() == INTRO; }, 3);
    flow.Until("the intro", [] { return inWorld(INTRO, "Player"); });
    flow.Until("a subtitle", [] {
        const auto line = of<Talvek::BitmapTextHandle>("SubtitleLine");
        return line.Exists() && !line.Text().Str().empty() && line.SuppressRender() == 0;
    });
    flow.Wait(0.5f);
    flow.Snap("intro-subtitle");
    flow.Key(Talvek::VirtualKey::Space);
    flow.Until("the first level", [] { return inWorld(FIRST, "Player"); });
    flow.Until("the heads-up bar", [] {
        const auto bar = of<Talvek::SpriteHandle>("UIBarBG");
        return bar.Exists() && bar.Opacity() > 0.5f;
    });
    flow.Snap("first-level", [](const std::vector<uint8_t>& pixels) { expectScene(pixels, "first-level"); });

    auto start = std::make_shared<Talvek::Vector3>();
    flow.Do([start] { *start = of<Talvek::TransformHandle>("Player").WorldPosition(); });
    flow.Do([] { Talvek::Test::PushKey(window(), 'W', true); });
    flow.Wait(1.0f);
    flow.Do([] { Talvek::Test::PushKey(window(), 'W', false); });
    flow.Wait(0.2f);
    flow.Snap("walked", [start](const std::vector<uint8_t>& pixels) {
        expectScene(pixels, "walked");
        const Talvek::Vector3 at = of<Talvek::TransformHandle>("Player").WorldPosition();
        EXPECT_GT(std::hypot(at.x - start->x, at.z - start->z), 0.5f) << "W walks Layla";
    });

    flow.Key(Talvek::VirtualKey::Escape);
    flow.Wait(0.7f);
    flow.Snap("paused", [](const std::vector<uint8_t>&) {
        EXPECT_FLOAT_EQ(Talvek::Game::Instance().TimeMultiplier(), 0.0f);
        EXPECT_NEAR(Talvek::AudioManager::Instance().MasterVolume(), 0.3f, 1e-4f);
    });
    flow.Click(0, PAUSE_OPTIONS_Y);
    flow.Wait(0.7f);
    flow.Snap("options", [](const std::vector<uint8_t>&) {
        const auto text = of<Talvek::BitmapTextHandle>("UIResText");
        EXPECT_TRUE(text.Exists() && !text.Text().Str().empty() && text.SuppressRender() == 0)
            << "the resolution text shows";
    });
    // The music knob dragged to the middle of its track and let go there.
    auto knob = std::make_shared<Talvek::Vector3>();
    auto before = std::make_shared<std::string>();
    flow.Do([knob, before, settings] {
        *knob = of<Talvek::UIResizeHandle>("UIKnobBGM").Position();
        *before = fileText(settings);
    });
    flow.Then([knob] {
        Talvek::Test::PushMotion(window(), column(knob->x), row(knob->y));
        return true;
    });
    flow.Wait(0.05f);
    flow.Then([knob] {
        Talvek::Test::PushButton(window(), 1, true);
        Talvek::Test::PushMotion(window(), column(knob->x), row(knob->y));
        return true;
    });
    flow.Wait(0.05f);
    flow.Then([knob] {
        Talvek::Test::PushMotion(window(), column(0), row(knob->y));
        return true;
    });
    flow.Wait(0.1f);
    flow.Snap("music-knob", [](const std::vector<uint8_t>&) {
        EXPECT_NEAR(Talvek::AudioManager::Instance().MusicVolume(), 0.5f, 0.05f) << "the drag is heard";
    });
    flow.Then([knob] {
        Talvek::Test::PushButton(window(), 1, false);
        Talvek::Test::PushMotion(window(), column(0), row(knob->y));
        return true;
    });
    flow.Until("Settings.yml rewritten", [before, settings] { return fileText(settings) != *before; }, 2);

    flow.Key(Talvek::VirtualKey::Escape);
    flow.Until("full speed after the fade", [] { return Talvek::Game::Instance().TimeMultiplier() == 1.0f; }, 3);
    flow.Snap("resumed", [](const std::vector<uint8_t>& pixels) {
        expectScene(pixels, "resumed");
        EXPECT_NE(of<Talvek::BitmapTextHandle>("UIResText").SuppressRender(), 0u) << "the options closed";
        const auto panel = of<Talvek::SpriteHandle>("UIPauseMenu");
        EXPECT_TRUE(panel.Exists() && panel.Opacity() == 0.0f) << "the pause screen closed";
    });

    flow.Key(Talvek::VirtualKey::Escape);
    flow.Wait(0.7f);
    flow.Click(0, PAUSE_QUIT_Y);
    flow.Wait(0.7f);
    flow.Snap("quit-to-menu");
    flow.Click(YES_X, YES_Y);
    flow.Until("the menu again", [] { return inWorld(MENU, "UIMainMenuFamilyEntity"); });
    flow.Wait(1.3f);
    flow.Snap("menu-again", [](const std::vector<uint8_t>&) {
        EXPECT_FLOAT_EQ(Talvek::AudioManager::Instance().MasterVolume(), 1.0f) << "the menu at full volume";
    });
    flow.Click(0, MENU_QUIT_Y);
    flow.Wait(0.7f);
    flow.Snap("quit");
    // Yes: the release is the last task; the loop ends in the frame that handles it.
    flow.Move(YES_X, YES_Y);
    flow.Button(YES_X, YES_Y, true);
    flow.Do([] {
        Talvek::Test::PushButton(window(), 1, false);
        Talvek::Test::PushMotion(window(), column(YES_X), row(YES_Y));
    });

    EXPECT_EQ(play(flow), 0);
    EXPECT_TRUE(Talvek::Game::Instance().Exiting()) << "the loop ended by the menu's Quit";
    ASSERT_TRUE(flow.Finished()) << "the loop ended after " << flow.Done() << " tasks";
    EXPECT_NE(fileText(settings).find("MusicVolume: 0.5"), std::string::npos) << fileText(settings);

    // The second run, in the same home: the new game's save lights Continue, which carries on
    // in the intro.
    flow.Do([] { Talvek::Test::PushFocus(window()); });
    flow.Until("the splash of the second run", [] { return inWorld(SPLASH, "UISplashFamilyEntity"); });
    flow.Wait(0.2f);
    flow.Snap("second-splash");
    flow.Click(0.8f, -0.8f);
    flow.Until("the healthy menu of the save", [] { return inWorld(MENU, "UIMainMenuFamilyEntity"); });
    flow.Wait(1.3f);
    flow.Move(0, START_Y);
    flow.Wait(0.2f);
    flow.Snap("second-menu", [](const std::vector<uint8_t>& pixels) {
        EXPECT_LE(distance(pixels, FACE_X, CONTINUE_Y, NORMAL_R, NORMAL_G, NORMAL_B), 6)
            << "Continue, with the save, shows its resting face";
    });
    flow.Click(0, CONTINUE_Y);
    flow.Until("the saved intro", [] { return inWorld(INTRO, "Player"); });
    flow.Wait(0.5f);
    flow.Snap("continued", [](const std::vector<uint8_t>& pixels) { expectScene(pixels, "continued"); });
    flow.Do([] { Talvek::Game::Instance().Exit(); });

    EXPECT_EQ(play(flow), 0);
    EXPECT_TRUE(flow.Finished()) << "the second run ended after " << flow.Done() << " tasks";
}

}  // namespace
}  // namespace Quillmoor
