// One frame of the game at 640 x 360 on the software renderer: the first level against the
// splash, both through StateGame, each frame split into the seam (the wait for the update
// thread's step of the world and the physics, then the handshake's work) and the draw.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/RunningGame.h"
#include "engine/app/Game.h"
#include "game/app/StateGame.h"

namespace Quillmoor {
namespace {

using Clock = std::chrono::steady_clock;

void runFrames(benchmark::State& state, const char* world) {
    RunningGame running(&StateGame::Instance(), world, 640, 360);
    if (!running.Ok()) {
        state.SkipWithError("the game did not start");
        return;
    }
    Talvek::Game& game = Talvek::Game::Instance();
    // Past the opening fades, into the scene as it plays.
    for (int i = 0; i < 60; ++i) {
        game.Update();
    }
    double seam = 0, draw = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        game.SyncPoint().Synchronize();
        const auto drawn = Clock::now();
        game.DrawFrame();
        const auto end = Clock::now();
        seam += std::chrono::duration<double, std::milli>(drawn - begin).count();
        draw += std::chrono::duration<double, std::milli>(end - drawn).count();
    }
    state.counters["seam_ms"] = benchmark::Counter(seam / double(state.iterations()));
    state.counters["draw_ms"] = benchmark::Counter(draw / double(state.iterations()));
}

void BM_FrameOfTheFirstLevelAt640x360(benchmark::State& state) {
    runFrames(state, "Data/Worlds/healthy-level-1_v02.wld.bin");
}
BENCHMARK(BM_FrameOfTheFirstLevelAt640x360)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// The baseline: the splash's frame, a title over a dark screen.
void BM_FrameOfTheSplashAt640x360(benchmark::State& state) { runFrames(state, "Data/Worlds/Splash.wld.bin"); }
BENCHMARK(BM_FrameOfTheSplashAt640x360)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace
}  // namespace Quillmoor
