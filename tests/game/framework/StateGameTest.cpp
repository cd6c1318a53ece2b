#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/app/Game.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/framework/StateGame.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

TEST(StateGameTest, DeveloperKeysStepThroughTheLevelListWithoutWrapping) {
    struct Case {
        const char* from;
        int step;
        const char* to;
    };
    const Case cases[] = {
        {"Data/Worlds/elder-grove.wld.bin", 1, "Data/Worlds/unhealthy-level-1_v02.wld.bin"},
        {"Data/Worlds/elder-grove.wld.bin", -1, "Data/Worlds/healthy-level-2_v02.wld.bin"},
        {"Data/Worlds/swamp-boss-arenav2.wld.bin", 1, ""},
        {"Data/Worlds/healthy-level-1_v02.wld.bin", -1, ""},
        {"Data/Worlds/Splash.wld.bin", 1, ""},
        {"data/worlds/elder-grove.wld.bin", 1, ""},  // exact spelling only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StateGame::SteppedWorld(c.from, c.step), c.to) << c.from << " " << c.step;
    }
}

TEST(StateGameTest, TheFirstFrameLoadsTheSplashWorldAndShutdownUnloadsIt) {
    Talvek::Game& game = Talvek::Game::Instance();
    // As GameMain does first: the game's component types join the engine's.
    Talvek::GameFactory::RegisterUserSystems(Talvek::GAME_SYSTEM_COUNT, Talvek::ComponentTypeNames,
                                             Talvek::ComponentTypeNameTable);
    ASSERT_TRUE(Talvek::DataLocation::AddLocation(Talvek::Test::DataDir()));
    game.Size(Talvek::Vector2(320.0f, 240.0f));
    game.Fullscreen(false);

    StateGame& state = StateGame::Instance();
    ASSERT_EQ(game.Init(&state, nullptr), Talvek::GameListener::None);
    game.Update();  // the seam makes the state current: the world loads
    ASSERT_NE(state.World(), nullptr);
    EXPECT_GT(state.World()->EntityCount(), 0u);
    game.Update();
    game.Shutdown();
    EXPECT_EQ(state.World(), nullptr);
}

}  // namespace
}  // namespace Quillmoor
