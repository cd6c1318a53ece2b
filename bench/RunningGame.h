// The headless game for benchmarks: the game's component types registered, the baked data of
// this build on the search path, the shared StateGame pointed at a start world, a windowed
// game of the given size running the first state, and four frames run so that the start world
// is loaded. Shut down when it goes. Main thread only.
#pragma once

#include <string>

#include "engine/app/Game.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/world/GameFactory.h"
#include "game/app/StateGame.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class RunningGame {
public:
    RunningGame(Talvek::GameState* first, const std::string& startWorld, float width = 320, float height = 240) {
        Talvek::Game& game = Talvek::Game::Instance();
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        static const bool located = Talvek::DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR);
        (void)located;
        game.Size(Talvek::Vector2(width, height));
        game.Fullscreen(false);
        StateGame::Instance().worldPath_ = startWorld;
        ok_ = game.Init(first, nullptr) == Talvek::GameListener::None;
        for (int i = 0; ok_ && i < 4; ++i) {
            game.Update();
        }
    }
    ~RunningGame() {
        if (ok_) {
            Talvek::Game::Instance().Shutdown();
        }
    }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    // True once the game started.
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

}  // namespace Quillmoor
