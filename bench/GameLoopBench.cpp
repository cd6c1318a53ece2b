// One frame of the engine's loop with 5 ms of game logic on the update thread and 5 ms of
// drawing on the main thread: the frame should cost about the larger of the two, not their sum.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"

namespace {

using Clock = std::chrono::steady_clock;

// Busy work for a fixed time, so the thread stays on its core as real work would.
void spin(std::chrono::microseconds duration) {
    auto end = Clock::now() + duration;
    while (Clock::now() < end) {
    }
}

class BusyState : public Talvek::GameState {
public:
    void OnEnter() override {}
    void OnExit() override {}
    void OnLoad() override {}
    void OnInit() override {}
    void OnDeinit() override {}
    void OnUnload() override {}
    void OnUpdate(float) override { spin(std::chrono::milliseconds(5)); }
};

void BM_FrameWithFiveMsUpdateAndFiveMsDraw(benchmark::State& state) {
    Talvek::Game& game = Talvek::Game::Instance();
    game.Size(Talvek::Vector2(320.0f, 240.0f));
    BusyState busy;
    if (game.Init(&busy, nullptr) != Talvek::GameListener::None) {
        state.SkipWithError("the game could not start");
        return;
    }
    for (auto _ : state) {
        game.Update();                         // the seam, then the engine's own draw
        spin(std::chrono::milliseconds(5));    // the rest of this frame's drawing
    }
    game.Shutdown();
}
BENCHMARK(BM_FrameWithFiveMsUpdateAndFiveMsDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace
