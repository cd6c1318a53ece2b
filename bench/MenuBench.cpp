// The menu world: its update with the screens at rest against the same world with the screens'
// controllers taken out, and the switch from the splash to the menu through StateGame against a
// bare state that only unloads its world and loads the menu with World::InitFile.
// Run: TalvekBench --benchmark_filter=Menu
#include <benchmark/benchmark.h>

#include <initializer_list>

#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "bench/RunningGame.h"
#include "game/app/StateGame.h"

namespace Quillmoor {
namespace {

constexpr const char* SPLASH = "Data/Worlds/Splash.wld.bin";
constexpr const char* MENU = "Data/Worlds/MainMenu.wld.bin";
constexpr float Dt = 1.0f / 60.0f;

// Loads the menu's world file and nothing else.
class BareMenuState : public Talvek::GameState {
public:
    void OnEnter() override {}
    void OnExit() override {}
    void OnLoad() override {}
    void OnUnload() override {}
    void OnInit() override {
        Talvek::Game::Instance().GameFactory()->CreateWorld(world_);
        benchmark::DoNotOptimize(world_->InitFile(Talvek::DataLocation(MENU)));
    }
    void OnUpdate(float dt) override { world_->Update(dt); }
    void OnDeinit() override {
        world_->Deinit();
        Talvek::Game::Instance().GameFactory()->DestroyWorld(world_);
    }

private:
    Talvek::World* world_ = nullptr;
};

// The menu world's update on the main thread while the game waits at its handshake; the
// screens have finished their opening fade before the timing starts.
void runMenuUpdate(benchmark::State& state, bool withScreens) {
    RunningGame running(&StateGame::Instance(), SPLASH);
    if (!running.Ok()) {
        state.SkipWithError("the game did not start");
        return;
    }
    Talvek::World* world = nullptr;
    Talvek::Game::Instance().GameFactory()->CreateWorld(world);
    if (!world->InitFile(Talvek::DataLocation(MENU))) {
        state.SkipWithError("the menu world did not load");
        return;
    }
    if (!withScreens) {
        using namespace Quillmoor::ComponentTypeId;
        for (unsigned type : {UIMainMenuFamilyController, UISureNewFamilyController, UISureQuitFamilyController,
                              UIOptionFamilyController, UICreditsFamilyController, UIHowToPlayFamilyController}) {
            Talvek::EntitySystem* system = world->SystemByType(type);
            for (auto it = system->ActiveComponentIterator(); it.Valid(); ++it) {
                unsigned* component = system->ComponentHandle(*it);
                system->DeinitComponent(component);
                system->DestroyComponent(component);
            }
        }
    }
    // The calls a world update defers to the main thread run at the game's handshakes, while
    // the world they point into lives; the handshakes are not timed.
    Talvek::Game& game = Talvek::Game::Instance();
    for (int n = 0; n < 90; ++n) {
        world->Update(Dt);
        game.Update();
    }
    int frames = 0;
    for (auto _ : state) {
        world->Update(Dt);
        if (++frames % 64 == 0) {
            state.PauseTiming();
            game.Update();
            state.ResumeTiming();
        }
    }
    game.Update();
    world->Deinit();
    Talvek::Game::Instance().GameFactory()->DestroyWorld(world);
}

void BM_MenuUpdateScreensAtRest(benchmark::State& state) { runMenuUpdate(state, true); }
BENCHMARK(BM_MenuUpdateScreensAtRest)->Unit(benchmark::kMicrosecond);

void BM_MenuUpdateWithoutScreens(benchmark::State& state) { runMenuUpdate(state, false); }
BENCHMARK(BM_MenuUpdateWithoutScreens)->Unit(benchmark::kMicrosecond);

// Splash to menu: the splash's deinit and the menu's init through StateGame, applied at one
// handshake; the way back to the splash is not timed.
void BM_MenuFromSplashThroughStateGame(benchmark::State& state) {
    RunningGame running(&StateGame::Instance(), SPLASH);
    if (!running.Ok()) {
        state.SkipWithError("the game did not start");
        return;
    }
    Talvek::Game& game = Talvek::Game::Instance();
    StateGame& stateGame = StateGame::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        stateGame.worldPath_ = SPLASH;
        game.GameStateManager()->ChangeState(&stateGame);
        game.Update();
        stateGame.worldPath_ = MENU;
        state.ResumeTiming();
        game.GameStateManager()->ChangeState(&stateGame);
        game.Update();
    }
}
BENCHMARK(BM_MenuFromSplashThroughStateGame)->Unit(benchmark::kMillisecond);

void BM_MenuWorldInitFileOnly(benchmark::State& state) {
    BareMenuState bare;
    RunningGame running(&bare, SPLASH);
    if (!running.Ok()) {
        state.SkipWithError("the game did not start");
        return;
    }
    Talvek::Game& game = Talvek::Game::Instance();
    for (auto _ : state) {
        game.GameStateManager()->ChangeState(&bare);
        game.Update();
    }
}
BENCHMARK(BM_MenuWorldInitFileOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Quillmoor
