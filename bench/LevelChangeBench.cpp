// A level change of the demo level through StateGame (the old level's deinit and the new
// one's init, applied at a frame handshake) against a bare state whose change only unloads its
// world and loads the same world file with World::InitFile. Both go through the state manager
// and run one frame of the headless game per iteration, so the ratio is what StateGame adds:
// the concept index, the tile map, the cull strategy, the physics and the sounds.
#include <benchmark/benchmark.h>

#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "bench/RunningGame.h"
#include "game/app/StateGame.h"

namespace Quillmoor {
namespace {

constexpr const char* DEMO_LEVEL = "Data/Worlds/healthy-level-1_v02.wld.bin";

// Loads the demo level's world file and nothing else.
class BareState : public Talvek::GameState {
public:
    void OnEnter() override {}
    void OnExit() override {}
    void OnLoad() override {}
    void OnUnload() override {}
    void OnInit() override {
        Talvek::Game::Instance().GameFactory()->CreateWorld(world_);
        benchmark::DoNotOptimize(world_->InitFile(Talvek::DataLocation(DEMO_LEVEL)));
    }
    void OnUpdate(float dt) override { world_->Update(dt); }
    void OnDeinit() override {
        world_->Deinit();
        Talvek::Game::Instance().GameFactory()->DestroyWorld(world_);
    }

private:
    Talvek::World* world_ = nullptr;
};

// One level change of the state per iteration, applied at the frame's handshake.
void runLevelChanges(benchmark::State& state, Talvek::GameState* gameState) {
    RunningGame running(gameState, DEMO_LEVEL);
    if (!running.Ok()) {
        state.SkipWithError("the game did not start");
        return;
    }
    Talvek::Game& game = Talvek::Game::Instance();
    for (auto _ : state) {
        game.GameStateManager()->ChangeState(gameState);
        game.Update();
    }
}

void BM_LevelChangeThroughStateGame(benchmark::State& state) { runLevelChanges(state, &StateGame::Instance()); }
BENCHMARK(BM_LevelChangeThroughStateGame)->Unit(benchmark::kMillisecond);

void BM_LevelChangeOfWorldInitFileOnly(benchmark::State& state) {
    BareState bare;
    runLevelChanges(state, &bare);
}
BENCHMARK(BM_LevelChangeOfWorldInitFileOnly)->Unit(benchmark::kMillisecond);

// A new game's way in: from the main menu to the first level through StateGame (the menu's
// deinit, the level's init with its tile map and physics), one per iteration; going back to
// the menu is not timed. Its baseline is the bare World::InitFile change above.
void BM_MenuToFirstLevelThroughStateGame(benchmark::State& state) {
    RunningGame running(&StateGame::Instance(), "Data/Worlds/MainMenu.wld.bin");
    if (!running.Ok()) {
        state.SkipWithError("the game did not start");
        return;
    }
    Talvek::Game& game = Talvek::Game::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        StateGame::Instance().worldPath_ = "Data/Worlds/MainMenu.wld.bin";
        game.GameStateManager()->ChangeState(&StateGame::Instance());
        game.Update();
        StateGame::Instance().worldPath_ = DEMO_LEVEL;
        state.ResumeTiming();
        game.GameStateManager()->ChangeState(&StateGame::Instance());
        game.Update();
    }
}
BENCHMARK(BM_MenuToFirstLevelThroughStateGame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Quillmoor
