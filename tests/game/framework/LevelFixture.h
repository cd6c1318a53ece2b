// Runs the game headless (offscreen, 320 x 240, windowed) with the shared StateGame, started
// in a given level, and steps it frame by frame; keys and focus reach it as window events on
// the game's own window, the way the desktop delivers them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/foundation/os/Window.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/app/StateGame.h"
#include "game/framework/GameComponentTypes.h"
#include "game/player/LaylaSystem.h"
#include "tests/engine/graphics/device/ImageFiles.h"
#include "tests/game/framework/LeanImageChain.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowEvents.h"

namespace Quillmoor::Test {

class LevelFixture : public ::testing::Test {
protected:
    static constexpr const char* DEMO_LEVEL = "Data/Worlds/healthy-level-1_v02.wld.bin";
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 240;

    // Starts the game in the level; the first frame loads it.
    void start(const std::string& level) {
        Talvek::Game& game = Talvek::Game::Instance();
        // As GameMain does first: the game's component types join the engine's.
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        // A test before this one in the same process may have stopped the file system.
        ASSERT_TRUE(Talvek::DataLocation::Init());
        ASSERT_TRUE(Talvek::DataLocation::AddLocation(Talvek::Test::DataDir()));
        game.Size(Talvek::Vector2(float(WIDTH), float(HEIGHT)));
        game.Fullscreen(false);
        state().worldPath_ = level;
        if (fixedFrames_) {
            game.TestClock(&fixedClock_, FixedTicksPerSecond);
        }
        ASSERT_EQ(game.Init(&state(), nullptr), Talvek::GameListener::None);
        started_ = true;
        if (fixedFrames_) {
            // The clock moves at the handshake, while the update thread waits: each thread's
            // frame then reads it exactly one step on, however late either thread runs.
            game.SyncPoint().AddSyncFunc(
                Talvek::SyncPoint::Function::FromMethod<LevelFixture, &LevelFixture::tick_>(this));
        }
        frame();
    }

    void TearDown() override {
        if (started_) {
            Talvek::Game::Instance().Shutdown();
        }
        leanChain_.reset();
        Talvek::Game::Instance().TestClock(nullptr, 0);
    }

    // Every frame lasts exactly 1 / framesPerSecond of game time (1/60 s unless a test asks
    // here, before start, for another rate), and frameUntil counts its timeout in game time:
    // what a test sees never depends on how fast the machine runs it.
    void fixedFrames(uint64_t framesPerSecond) {
        ASSERT_EQ(FixedTicksPerSecond % framesPerSecond, 0u) << "a frame of a whole number of ticks";
        fixedStep_ = FixedTicksPerSecond / framesPerSecond;
    }
    // For the few tests about the real time a frame takes (before start): frames then last
    // as long as the machine takes to run them, and frameUntil's timeout is wall time.
    void realTimeFrames() { fixedFrames_ = false; }

    // Unless a test asks here (before start) for the levels' whole image chain, the cameras
    // composite only "Lighting" and "Forward" (LeanImageChain).
    void wholeImageChain() { leanChain_.reset(); }

    // Adds a folder to the data search path (the Game, made first, starts the file system).
    static void addDataFolder(const std::string& folder) {
        Talvek::Game::Instance();
        ASSERT_TRUE(Talvek::DataLocation::Init());
        ASSERT_TRUE(Talvek::DataLocation::AddLocation(folder));
    }

    static StateGame& state() { return StateGame::Instance(); }
    static Talvek::World* world() { return state().World(); }

    // One frame: the window's queued events, then the handshake (where input is read and a
    // requested level change is applied) and the draw.
    void frame() {
        Talvek::Window* window = Talvek::Game::Instance().Window();
        while (!window->Update()) {
        }
        Talvek::Game::Instance().Update();
    }
    // Frames enough for a request made by the update thread to be applied and the next world
    // to be updated and drawn.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            frame();
        }
    }

    // Runs the task at the next handshake, while the update thread waits, then finishes that
    // frame: the one safe moment for a test to read or change the world.
    void atSeam(const std::function<void()>& task) {
        task_ = task;
        const auto probe = Talvek::SyncPoint::Function::FromMethod<LevelFixture, &LevelFixture::runTask_>(this);
        Talvek::Game::Instance().SyncPoint().AddSyncFunc(probe);
        frame();
        Talvek::Game::Instance().SyncPoint().RemoveSyncFunc(probe);
    }
    // Frames until the test, checked at each handshake, holds; false after the timeout.
    bool frameUntil(const std::function<bool()>& test, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        if (fixedFrames_) {
            bool held = false;
            for (long long f = timeout.count() * (long long)(FixedTicksPerSecond / fixedStep_) / 1000; !held && f > 0;
                 --f) {
                atSeam([&] { held = test(); });
            }
            return held;
        }
        const auto end = std::chrono::steady_clock::now() + timeout;
        bool held = false;
        while (!held && std::chrono::steady_clock::now() < end) {
            atSeam([&] { held = test(); });
        }
        return held;
    }
    // Frames until the game's update has stepped that many seconds, a minute's frames at most
    // (game time for fixed frames, whatever the machine's speed; wall time for real-time ones).
    void runFor(float seconds) {
        const auto began = std::chrono::steady_clock::now();
        float stepped = 0.0f;
        for (uint64_t frames = 0; stepped < seconds && withinLimit_(frames, began, 60); ++frames) {
            frame();
            stepped += Talvek::Game::Instance().UpdateFrameTime();
        }
    }
    // Frames past the level's first second, while its screen fade opens it from black.
    void pastTheOpeningFade() { runFor(1.1f); }
    // The level's live entity of that name (an empty handle when there is none).
    static Talvek::EntityHandle entity(const char* name) {
        Talvek::EntityHandle found;
        world()->EntityByName(found, name);
        return found;
    }

    // Where a world point lands in the main camera's view, from -1 to 1 across and up (read at
    // a handshake).
    static Talvek::Vector2 viewPoint(const Talvek::Vector3& point) {
        const Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        Talvek::Vector4 clip(point.x, point.y, point.z, 1);
        (camera->Projection() * camera->View()).Transform(clip);
        return {clip.x / clip.w, clip.y / clip.w};
    }

    // Turns the demo level's camera rig (at a handshake) to look over its whole room from above
    // the south-west, the pivot still on the Player where she starts: for tests that watch the
    // room's showpieces rather than her. The pivot follows her place, never its turn.
    static void overlookTheDemoRoom() {
        Talvek::TransformHandle pivot = entity("CameraPivot").Get<Talvek::TransformHandle>();
        Talvek::TransformHandle camera = entity("Camera").Get<Talvek::TransformHandle>();
        ASSERT_TRUE(pivot.Exists() && camera.Exists());
        pivot.Rotation(Talvek::Vector3(-53.4662f, 27.6506f, 0.0f));
        camera.Position(Talvek::Vector3(0.0f, 0.0f, -19.9123f));
        camera.Rotation(Talvek::Vector3(0.0844856f, -17.3558f, 21.894f));
    }

    // Takes the Player's own steering out (at a handshake), for tests that steer its body by
    // hand; nothing when the level has no player component.
    static void handSteerPlayer() {
        LaylaHandle layla = entity("Player").Get<LaylaHandle>();
        if (layla.Exists()) {
            // As the world's own removal does: deinitialised first, so what the player set up
            // (the gesture display's GPU objects) is given back.
            layla.System()->DeinitComponent(layla.Component());
            layla.System()->DestroyComponent(layla.Component());
        }
    }

    // The frame drawn last, read back from the back buffer (RGBA, top row first).
    static std::vector<uint8_t> readBack() {
        std::vector<uint8_t> pixels;
        Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem();
        EXPECT_TRUE(graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, pixels));
        return pixels;
    }
    // Frames until two frames in a row look alike five times over, three seconds' frames at
    // most (counted as runFor counts them): a picture that never rests, such as the whole
    // chain's, ends the wait there rather than after hundreds of slow frames.
    void untilStill() {
        std::vector<uint8_t> previous = readBack();
        const auto began = std::chrono::steady_clock::now();
        int still = 0;
        for (uint64_t frames = 0; still < 5 && withinLimit_(frames, began, 3); ++frames) {
            frame();
            std::vector<uint8_t> next = readBack();
            still = next == previous ? still + 1 : 0;
            previous = std::move(next);
        }
    }

    // The frame drawn last, read back from the back buffer (WIDTH x HEIGHT RGBA, empty when
    // it cannot be read) and saved as build/artifacts/<name>.
    static std::vector<uint8_t> savedFrame(const std::string& name) {
        std::vector<uint8_t> pixels;
        Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem();
        if (!graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, pixels) ||
            pixels.size() != std::size_t(WIDTH) * HEIGHT * 4) {
            return {};
        }
        const auto folder = std::filesystem::path(Talvek::Test::DataDir()).parent_path() / "artifacts";
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> png = Talvek::Test::EncodePng(WIDTH, HEIGHT, 32, pixels);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return pixels;
    }

    // The game's window takes the keyboard focus.
    static void focus() { Talvek::Test::PushFocus(Talvek::Game::Instance().Window()->Handle()); }
    // A key (a virtual-key code) goes down or up on the game's window.
    static void key(uint8_t virtualKey, bool down) {
        Talvek::Test::PushKey(Talvek::Game::Instance().Window()->Handle(), virtualKey, down);
    }

    // Asks for a level change, as the game's callers do.
    static void changeLevel(const std::string& level) {
        state().worldPath_ = level;
        Talvek::Game::Instance().GameStateManager()->ChangeState(&state());
    }

private:
    void tick_(void*) { fixedNow_ += fixedStep_; }
    // True while a loop that began then has run fewer frames than the limit's seconds hold:
    // seconds of game time with fixed frames (so never fewer on a slow machine), of wall time
    // with real-time frames.
    bool withinLimit_(uint64_t frames, std::chrono::steady_clock::time_point began, unsigned seconds) const {
        if (fixedFrames_) {
            return frames < seconds * FixedTicksPerSecond / fixedStep_;
        }
        return std::chrono::steady_clock::now() < began + std::chrono::seconds(seconds);
    }
    void runTask_(void*) {
        if (task_) {
            task_();
        }
    }

    // Divisible by the frame rates tests ask for (60, 30, 16 and more).
    static constexpr uint64_t FixedTicksPerSecond = 960;
    static uint64_t fixedClock_() { return fixedNow_.load(); }
    static inline std::atomic<uint64_t> fixedNow_{1};

    bool started_ = false;
    std::unique_ptr<LeanImageChain> leanChain_ = std::make_unique<LeanImageChain>();
    bool fixedFrames_ = true;
    uint64_t fixedStep_ = FixedTicksPerSecond / 60;
    std::function<void()> task_;
};

}  // namespace Quillmoor::Test
