/*
 * Tests how the game chooses, loads and leaves levels. The first two tests call path functions
 * that need no running game. The others run the game through the level fixture: start loads a
 * level, changeLevel or injected keys ask for another one, and further frames carry the request
 * out before the results are read. Tile map, physics and audio are shared instances, so what one
 * level leaves in them can be seen from the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/audio/Sound.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/os/VirtualKey.h"
#include "engine/world/World.h"
#include "game/app/StateGame.h"
#include "game/framework/TileMap.h"
#include "game/physics/PhysicsWorld.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/support/AudioMedia.h"

namespace Quillmoor {
namespace {

// An empty result means that there is no level to go to, either because the step would pass an end
// of the list or because the starting path is not in it. Splash is such an unlisted path.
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

// The cut at the first dot comes before the folders are dropped. "Data/v1.2/Forest.wld.bin" is
// first cut to "Data/v1", whose last part gives "Maps/v1.map". A path without a dot is kept up to
// its end, and an empty one still yields a name.
TEST(StateGameTest, TheTileMapIsNamedAfterThePathUpToItsFirstDot) {
    struct Case {
        const char* world;
        const char* map;
    };
    const Case cases[] = {
        {"Data/Worlds/Splash.wld.bin", "Maps/Splash.map"},
        {"Data/Worlds/healthy-level-1_v02.wld.bin", "Maps/healthy-level-1_v02.map"},
        {"Data/v1.2/Forest.wld.bin", "Maps/v1.map"},   // a dot in a folder cuts there
        {"Forest.wld.bin", "Maps/Forest.map"},
        {"Data/Worlds/NoExtension", "Maps/NoExtension.map"},
        {"", "Maps/.map"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StateGame::TileMapPath(c.world), c.map) << c.world;
    }
}

// Adds nothing to the level fixture; it only sets the tests that run the game apart from the two
// above, which do not.
class StateGameRunTest : public Test::LevelFixture {};

TEST_F(StateGameRunTest, TheFirstFrameLoadsTheSplashWorldAndShutdownUnloadsIt) {
    start("Data/Worlds/Splash.wld.bin");
    ASSERT_NE(world(), nullptr);
    EXPECT_GT(world()->EntityCount(), 0u);
    frame();
    Talvek::Game::Instance().Shutdown();
    EXPECT_EQ(world(), nullptr);
    start("Data/Worlds/Splash.wld.bin");   // and a second start loads it again
    EXPECT_NE(world(), nullptr);
}

// Each step is one frame of key events; Ctrl counts as held only from the frame after it
// went down, and a frame in which F1 goes down ignores the level keys.
TEST_F(StateGameRunTest, CtrlHeldWithUpOrDownStepsTheLevelFromTheWindowsKeys) {
    start(DEMO_LEVEL);
    focus();
    frame();
    namespace VK = Talvek::VirtualKey;
    struct Key {
        uint8_t virtualKey;
        bool down;
    };
    struct Step {
        const char* what;
        std::vector<Key> keys;
        const char* level;   // worldPath_ once the frame's request is applied
    };
    // Kept in a variable of its own because the steps hold only a pointer to its characters; it
    // has to live as long as they do.
    const std::string second = StateGame::Worlds[1];
    // Key states carry over from step to step. Ctrl goes down in the first one and is released
    // only in the last, so "Up with Ctrl held" needs no Ctrl event of its own. The order of the
    // rows is therefore part of the test.
    const Step steps[] = {
        {"Ctrl and Up in one frame", {{VK::Control, true}, {VK::Up, true}}, DEMO_LEVEL},
        {"release Up", {{VK::Up, false}}, DEMO_LEVEL},
        {"Down at the first entry", {{VK::Down, true}}, DEMO_LEVEL},
        {"release Down", {{VK::Down, false}}, DEMO_LEVEL},
        {"F1 with Up", {{VK::F1, true}, {VK::Up, true}}, DEMO_LEVEL},
        {"release both", {{VK::F1, false}, {VK::Up, false}}, DEMO_LEVEL},
        {"Up with Ctrl held", {{VK::Up, true}}, second.c_str()},
        {"release Up again", {{VK::Up, false}}, second.c_str()},
        {"Down with Ctrl held", {{VK::Down, true}}, DEMO_LEVEL},
        {"release Ctrl", {{VK::Down, false}, {VK::Control, false}}, DEMO_LEVEL},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (const Key& k : step.keys) {
            key(k.virtualKey, k.down);
        }
        // The first frame takes in the keys and the second lets the requested level change be
        // applied, so worldPath_ is compared only after both.
        frame();
        frame();
        EXPECT_EQ(state().worldPath_, step.level);
    }
    // Back in the demo level after a missing one, its world is loaded again.
    ASSERT_NE(world(), nullptr);
    Talvek::EntityHandle floor;
    world()->EntityByName(floor, "Floor");
    EXPECT_TRUE(floor.Exists());
}

TEST_F(StateGameRunTest, AMissingWorldIsLoggedWithItsPathAndTheGameGoesToTheMainMenu) {
    // The demo level starts before the capture begins, so the captured text holds only what the
    // change to the missing level logs.
    start(DEMO_LEVEL);
    ::testing::internal::CaptureStderr();
    changeLevel("Data/Worlds/Nowhere.wld.bin");
    settle();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("level \"Data/Worlds/Nowhere.wld.bin\": the world file did not load"), std::string::npos)
        << logged;
    // The failed change must not leave the game without a world: the main menu is loaded in its
    // place.
    ASSERT_NE(world(), nullptr);
    EXPECT_EQ(state().worldPath_, StateGame::MainMenuWorld);
}

TEST_F(StateGameRunTest, AReloadStopsEverySoundAndLoadsTheLevelAgain) {
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    const std::filesystem::path sounds = std::filesystem::temp_directory_path() / ("quillmoor-state-" + std::to_string(getpid()));
    std::filesystem::create_directories(sounds / "Sounds");
    // Three seconds of tone, so that the sound does not simply reach its end during the reload.
    // That it no longer plays afterwards is then due to the reload.
    const std::vector<uint8_t> wav = Talvek::Test::MakeWav(Talvek::Test::Sine(3 * 44100, 1, 440.0, 44100, 0.5f), 1, 44100);
    std::ofstream(sounds / "Sounds/Long.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
    addDataFolder(sounds.string());

    start(DEMO_LEVEL);
    Talvek::Sound* sound = Talvek::AudioManager::Instance().LoadSound("Sounds/Long.wav", false, 1);
    ASSERT_NE(sound, nullptr);
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());

    // Asks for the level that is already running, which must count as a reload and not be skipped
    // as no change.
    changeLevel(state().worldPath_);
    settle();
    EXPECT_FALSE(sound->IsPlaying());
    ASSERT_NE(world(), nullptr);
    EXPECT_GT(world()->EntityCount(), 0u);
    std::filesystem::remove_all(sounds);
}

TEST_F(StateGameRunTest, ALevelLoadsItsTileMapAndBuildsPhysicsOfItsSizeAndUnloadsBoth) {
    const std::filesystem::path maps = std::filesystem::temp_directory_path() / ("quillmoor-maps-" + std::to_string(getpid()));
    std::filesystem::create_directories(maps / "Maps");
    TileMap& map = TileMap::Instance();
    // The map is built in the shared instance, baked and unloaded again. When 12 by 9 shows up
    // later, it can only have come from the file written below.
    ASSERT_TRUE(map.Create(12, 9, 2));
    const Talvek::BakedImage baked = map.BakedCopy("MapCheck");
    map.Unload();
    // The demo world under a name of its own, so no map of the baked data can answer for it
    // whichever order the folders joined the search path in.
    std::filesystem::create_directories(maps / "Data/Worlds");
    std::filesystem::copy_file(std::filesystem::path(Talvek::Test::DataDir()) / DEMO_LEVEL,
                               maps / "Data/Worlds/MapCheck.wld.bin");
    const std::string level = "Data/Worlds/MapCheck.wld.bin";
    // The file name has to match the world's: "Data/Worlds/MapCheck.wld.bin" leads to
    // "Maps/MapCheck.map".
    std::ofstream(maps / "Maps/MapCheck.map", std::ios::binary).write(baked.Data(), baked.Size());
    addDataFolder(maps.string());

    PhysicsWorld& physics = PhysicsWorld::Instance();
    // Tile map and physics must agree on the size in cells. The map has 2 subdivisions, yet 12 by
    // 9 is expected of both and not 24 by 18.
    auto expectLevel = [&](unsigned width, unsigned depth) {
        EXPECT_EQ(map.Loaded(), width != 0);
        EXPECT_EQ(map.Width(), width);
        EXPECT_EQ(map.Depth(), depth);
        EXPECT_EQ(physics.Width(), width);
        EXPECT_EQ(physics.Depth(), depth);
    };
    start(level);
    expectLevel(12, 9);
    changeLevel("Data/Worlds/Splash.wld.bin");   // no Maps/Splash.map
    settle();
    {
        SCOPED_TRACE("a level without a map");
        EXPECT_FALSE(map.Loaded());
        // Physics has to fall back to 0 here; keeping the 12 of the previous level would mean it
        // was not unloaded with the map.
        EXPECT_EQ(physics.Width(), 0u);
    }
    // Going back shows that a level without a map does not stop the next one from loading its own.
    changeLevel(level);
    settle();
    expectLevel(12, 9);
    std::filesystem::remove_all(maps);
}

}  // namespace
}  // namespace Quillmoor
