#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/foundation/os/InputManager.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/foundation/templates/ScopeGuard.h"

namespace Talvek {
namespace {

// Events of listeners and states, in the order they happened, from either thread.
class EventLog {
public:
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // The position of the first event with this text, or -1.
    int Find(const std::string& event) {
        std::vector<std::string> events = Events();
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i] == event) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

class RecordingListener : public GameListener {
public:
    explicit RecordingListener(EventLog& log) : log_(log) {}
    void OnStartup() override { log_.Add("startup"); }
    void OnStartupResult(SubsystemError error) override { log_.Add("result " + std::to_string(error)); }
    void OnShutdown() override { log_.Add("shutdown"); }
    void OnReserved0(void*) override {}
    void OnReserved1(void*) override {}
    void OnLoadSettings(FileObjectSubNode&) override {}
    void OnSaveSettings(FileObjectSubNode&) override {}

private:
    EventLog& log_;
};

// A game state that records its calls and asks the game to exit after a number of updates.
class RecordingState : public GameState {
public:
    explicit RecordingState(EventLog& log, int exitAfter = -1) : log_(log), exitAfter_(exitAfter) {}
    void OnEnter() override { log_.Add("enter"); }
    void OnExit() override { log_.Add("exit"); }
    void OnLoad() override { log_.Add("load"); }
    void OnInit() override { log_.Add("init"); }
    void OnDeinit() override { log_.Add("deinit"); }
    void OnUnload() override { log_.Add("unload"); }
    void OnUpdate(float dt) override {
        {
            std::lock_guard<std::mutex> lock(dtMutex_);
            times_.push_back(dt);
        }
        if (onUpdate_) {
            onUpdate_(updates_.load() + 1);
        }
        int count = ++updates_;
        if (count == exitAfter_) {
            Game::Instance().Exit();
        }
    }
    std::vector<float> Times() {
        std::lock_guard<std::mutex> lock(dtMutex_);
        return times_;
    }
    // Waits until the update thread has run at least count updates; false after a minute.
    bool WaitForUpdates(int count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (updates_.load() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    std::atomic<int> updates_{0};
    std::function<void(int)> onUpdate_;

private:
    EventLog& log_;
    int exitAfter_;
    std::mutex dtMutex_;
    std::vector<float> times_;
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Size(Vector2(320.0f, 240.0f));
        game_.Fullscreen(false);
        game_.AddListener(&listener_);
    }
    void TearDown() override {
        game_.RemoveListener(&listener_);
        game_.TestClock(nullptr, 0);
        game_.TimeMultiplier(1.0f);
    }

    Game& game_ = Game::Instance();
    EventLog log_;
    RecordingListener listener_{log_};
};

TEST_F(GameTest, StartRunsFramesUntilExitThenTearsDownInOrder) {
    RecordingState state(log_, 5);
    game_.Start(&state);

    EXPECT_GE(state.updates_.load(), 5);
    std::vector<std::string> events = log_.Events();
    ASSERT_GE(events.size(), 9u);
    std::vector<std::string> start(events.begin(), events.begin() + 5);
    EXPECT_EQ(start, (std::vector<std::string>{"startup", "result 0", "enter", "load", "init"}));
    std::vector<std::string> end(events.end() - 4, events.end());
    EXPECT_EQ(end, (std::vector<std::string>{"deinit", "unload", "exit", "shutdown"}));
    EXPECT_EQ(game_.GraphicsSystem(), nullptr);
    EXPECT_EQ(game_.Window(), nullptr);
}

// A start-up failure reaches the listeners as its code; no thread runs and no frame is drawn.
void expectStartFailsWith(Game& game, EventLog& log, int code) {
    // Should the start succeed after all, the state ends the game after one update.
    RecordingState state(log, 1);
    game.Start(&state);
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"startup", "result " + std::to_string(code)}));
    EXPECT_EQ(state.updates_.load(), 0);
}

TEST_F(GameTest, GraphicsThatCannotStartReportsCodeTwo) {
    // The software renderer refuses the 4.5 core context when it may offer only 3.3.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
    expectStartFailsWith(game_, log_, GameListener::GraphicsError);
    unsetenv("MESA_GL_VERSION_OVERRIDE");
}

// Without a sound device the game starts on the silent output and says so once. The start
// runs in a fresh copy of the test program: OpenAL reads its driver list once per process.
TEST_F(GameTest, NoAudioDeviceStartsSilentlyWithOneLogLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            RecordingState state(log_, 1);
            game_.Start(&state);
            const std::vector<std::string> events = log_.Events();
            const bool started = events.size() > 2 && events[1] == "result 0" && state.updates_.load() >= 1;
            std::fprintf(stderr, "%s\n", started ? "started" : "did not start");
            std::exit(started ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "no audio device; sound is off\n(.|\n)*started");
}

TEST_F(GameTest, MissingInputDeviceReportsCodeFour) {
    InputManager& input = InputManager::Instance();
    FactoryPlantBase<InputDevice>* keyboardPlant = input.Plant(InputManager::KeyboardID);
    input.RegisterFactoryPlant(InputManager::KeyboardID, nullptr);
    ScopeGuard restore([&] { input.RegisterFactoryPlant(InputManager::KeyboardID, keyboardPlant); });
    expectStartFailsWith(game_, log_, GameListener::InputError);
}

// A clock the test moves by hand, read by both frame timers.
std::atomic<uint64_t> fakeNow{1};
uint64_t fakeCounter() { return fakeNow.load(); }
constexpr uint64_t FakeFrequency = 1000;

TEST_F(GameTest, FrameTimesAreClampedAndScaledByTheMultiplier) {
    RecordingState state(log_);
    game_.TestClock(&fakeCounter, FakeFrequency);
    ASSERT_EQ(game_.Init(&state, nullptr), GameListener::None);

    // Each host frame waits for the update it released, then moves the clock on.
    auto frame = [&](int update, uint64_t advanceMs) {
        game_.Update();
        ASSERT_TRUE(state.WaitForUpdates(update));
        fakeNow += advanceMs;
    };
    frame(1, 2000);  // first frame: dt 0 on both threads
    frame(2, 50);    // after a 2 s stall: 0.1 s, not 2 s
    game_.TimeMultiplier(0.0f);
    frame(3, 50);    // 50 ms, frozen by the multiplier
    EXPECT_FLOAT_EQ(game_.FrameTime(), 0.05f);
    game_.TimeMultiplier(1.0f);
    frame(4, 0);
    game_.Shutdown();

    std::vector<float> times = state.Times();
    ASSERT_EQ(times.size(), 4u);
    EXPECT_FLOAT_EQ(times[0], 0.0f);
    EXPECT_FLOAT_EQ(times[1], 0.1f);
    EXPECT_FLOAT_EQ(times[2], 0.0f);
    EXPECT_FLOAT_EQ(times[3], 0.05f);
}

TEST_F(GameTest, UpdateOfTheNextFrameRunsWhileThisFrameIsDrawn) {
    RecordingState state(log_);
    std::binary_semaphore drawn(0);
    std::atomic<bool> timedOut{false};
    // The second update waits until the host has seen its frame drawn. Were the update and
    // the draw serialised, the host could not get there and the wait would time out.
    state.onUpdate_ = [&](int update) {
        if (update == 2) {
            log_.Add("update 2 begins");
            if (!drawn.try_acquire_for(std::chrono::seconds(5))) {
                timedOut = true;
            }
            log_.Add("update 2 ends");
        }
    };
    ASSERT_EQ(game_.Init(&state, nullptr), GameListener::None);
    game_.Update();
    ASSERT_TRUE(state.WaitForUpdates(1));
    game_.Update();  // releases update 2, then draws frame 1
    log_.Add("frame 1 drawn");
    drawn.release();
    ASSERT_TRUE(state.WaitForUpdates(2));
    game_.Shutdown();

    EXPECT_FALSE(timedOut.load());
    EXPECT_LT(log_.Find("frame 1 drawn"), log_.Find("update 2 ends"));
}

}  // namespace
}  // namespace Talvek
