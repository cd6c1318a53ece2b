// Every world of the game as baked from data/, run headless through StateGame: each loads and
// runs two seconds with no error logged and holds the entities the game looks up by name, every
// level seen through its lit camera rig; every world path that the data names is a baked world;
// each level's exit saves the game at the next world of the list and loads it; and each boss's
// opening raises its banner. A world of the list that this build has not baked (a boss arena
// still being built) is skipped, and joins the checks once its data lands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "game/enemies/ThrundleSystem.h"
#include "game/app/GameDataSystem.h"
#include "game/app/StateGame.h"
#include "game/triggers/TriggerListSystem.h"
#include "game/triggers/OBBTriggerSystem.h"
#include "game/player/LaylaSystem.h"
#include "game/player/PlayerStateContext.h"
#include "game/player/PlayerStates.h"
#include "game/presentation/CameraShakeSystem.h"
#include "game/ui/CinematicSystem.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/game/framework/TemporaryHome.h"

namespace Quillmoor {
namespace {

namespace fs = std::filesystem;

// What every level holds: Layla, the camera rig, the screens over the scene, the pause set,
// the save game and the exit.
const std::vector<std::string> LEVEL = {"Player",           "CameraPivot",
                                        "Camera",           "UICamera",
                                        "UIBarFamilyEntity", "UIFade",
                                        "SubtitleLine",     "Cinematic",
                                        "UIOptionFamilyEntity", "UISureQuitReturnFamilyEntity",
                                        "UIPauseMenuFamilyEntity", "GameData",
                                        "ExitTrigger",      "ExitScript"};

struct WorldCase {
    const char* path;
    std::vector<std::string> names;   // entities the world must hold
    bool rig = false;                 // a level, seen through the lit camera rig
    bool exits = false;               // its exit box leads to the next world of the list
};

void PrintTo(const WorldCase& world, std::ostream* out) { *out << world.path; }

std::vector<std::string> with(std::vector<std::string> names, const std::vector<std::string>& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

const std::vector<WorldCase>& worlds() {
    static const std::vector<WorldCase> cases = {
        {"Data/Worlds/Splash.wld.bin", {"UISplashFamilyEntity", "GameData"}},
        {"Data/Worlds/MainMenu.wld.bin", {"UIMainMenuFamilyEntity", "UISureNewFamilyEntity"}},
        {"Data/Worlds/MainMenuUnhealthy.wld.bin", {"UIMainMenuFamilyEntity", "UISureNewFamilyEntity"}},
        {"Data/Worlds/MainMenuSwamp.wld.bin", {"UIMainMenuFamilyEntity", "UISureNewFamilyEntity"}},
        {"Data/Worlds/healthy-intro.wld.bin", {"Player", "SkipCine", "IntroScript", "UIFade"}},
        {StateGame::Worlds[0], with(LEVEL, {"Grunt", "GestureTutor", "PlateWall"}), true, true},
        {StateGame::Worlds[1], with(LEVEL, {"Grunt", "Wroggit", "GestureTutor", "GateSwitch", "Fountain"}), true, true},
        {StateGame::Worlds[2], with(LEVEL, {"Thrundle", "LArmPlane", "HeartSwitch", "EndEvent", "ThrundleSmashEvent"}),
         true, true},
        {StateGame::Worlds[3], with(LEVEL, {"SpikeNorth", "LandSpawner", "ArenaScript", "ArenaWall", "Blight"}), true, true},
        {StateGame::Worlds[4], with(LEVEL, {"SpikeHallA", "LandSpawner", "ArenaScript", "ArenaWall", "Blight"}), true, true},
        {StateGame::Worlds[5], with(LEVEL, {"Guardian", "EntryScript"}), true, true},
        {StateGame::Worlds[6], with(LEVEL, {"WroggitNorth", "WroggitSouth", "SwampWater"}), true, true},
        {StateGame::Worlds[7], with(LEVEL, {"WroggitGuard", "LandSpawner", "ArenaScript", "SwampWater"}), true, true},
        // The last arena leaves for the swamp's menu through its own way out.
        {StateGame::Worlds[8],
         {"Player", "CameraPivot", "Camera", "UICamera", "UIBarFamilyEntity", "UIFade", "SubtitleLine", "Cinematic",
          "UIOptionFamilyEntity", "UISureQuitReturnFamilyEntity", "UIPauseMenuFamilyEntity", "GameData", "SwampQueen",
          "QueenScript", "WayOutTrigger", "WayOutScript"},
         true},
    };
    return cases;
}

bool baked(const std::string& path) { return fs::exists(fs::path(Talvek::Test::DataDir()) / path); }

// The index of the path in the game's world list, or -1.
int listIndex(const std::string& path) {
    for (unsigned i = 0; i < StateGame::WorldCount; ++i) {
        if (path == StateGame::Worlds[i]) {
            return int(i);
        }
    }
    return -1;
}

// A test name made of the world's file name.
std::string nameOf(const std::string& path) {
    std::string name = fs::path(path).stem().stem().string();
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

std::string testName(const testing::TestParamInfo<WorldCase>& info) { return nameOf(info.param.path); }

// The error lines among captured log output.
std::vector<std::string> errorLines(const std::string& log) {
    std::vector<std::string> errors;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[error]", 0) == 0) {
            errors.push_back(line);
        }
    }
    return errors;
}

class GameWorldsTest : public Test::LevelFixture, public testing::WithParamInterface<WorldCase> {
protected:
    void SetUp() override {
        if (!baked(GetParam().path)) {
            GTEST_SKIP() << GetParam().path << " is not baked in this build";
        }
    }

    Quillmoor::Test::TemporaryHome home_;
};

TEST_P(GameWorldsTest, LoadsAndRunsTwoSecondsWithNoErrorAndHoldsItsNamedEntities) {
    const WorldCase& param = GetParam();
    testing::internal::CaptureStderr();
    start(param.path);
    for (int i = 0; i < 120; ++i) {
        frame();
    }
    std::vector<std::string> missing;
    bool rigLit = false;
    atSeam([&] {
        for (const std::string& name : param.names) {
            if (!entity(name.c_str()).Exists()) {
                missing.push_back(name);
            }
        }
        if (param.rig) {
            // The main camera is the pivot's first child: it draws the lit scene, and it is
            // the one that shakes.
            const Talvek::EntityHandle camera = entity("CameraPivot").Child(0);
            Talvek::CameraHandle lens;
            CameraShakeHandle shake;
            lens = camera.Get<Talvek::CameraHandle>();
            shake = camera.Get<CameraShakeHandle>();
            rigLit = lens.Exists() && lens.IsMainCamera() != 0 && lens.Composite() != 0 && shake.Exists();
        }
    });
    const std::vector<std::string> errors = errorLines(testing::internal::GetCapturedStderr());
    ASSERT_NE(world(), nullptr);
    // What the world shows after its first two seconds, for a look: build/artifacts/World-<name>.png.
    savedFrame("World-" + fs::path(param.path).stem().stem().string() + ".png");
    EXPECT_EQ(state().worldPath_, param.path) << "the world left itself within two seconds";
    EXPECT_TRUE(missing.empty()) << "missing: " << testing::PrintToString(missing);
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    if (param.rig) {
        EXPECT_TRUE(rigLit) << "the pivot's first child holds the lit main camera and its shake";
    }
}

// A level's exit, fired as walking into its box fires it: the save names the next world of
// the list, and the next world loads (when this build has baked it).
using GameWorldExitTest = GameWorldsTest;

TEST_P(GameWorldExitTest, SavesAndLoadsTheNextWorldOfTheList) {
    const WorldCase& param = GetParam();
    const int index = listIndex(param.path);
    ASSERT_GE(index, 0);
    ASSERT_LT(index + 1, int(StateGame::WorldCount));
    const std::string next = StateGame::Worlds[index + 1];
    start(param.path);
    settle();
    atSeam([&] {
        TriggerListHandle exit = entity("ExitTrigger").Get<TriggerListHandle>();
        ASSERT_TRUE(exit.Exists());
        exit.Trigger();
    });
    ASSERT_TRUE(frameUntil([&] { return state().worldPath_ == next; }, std::chrono::seconds(3)));
    EXPECT_EQ(GameDataSystem::SavedName(), next);
    if (baked(next)) {
        EXPECT_TRUE(frameUntil([&] { return world() != nullptr && entity("Player").Exists(); }));
    }
}

std::vector<WorldCase> levels() {
    std::vector<WorldCase> found;
    for (const WorldCase& world : worlds()) {
        if (world.exits) {
            found.push_back(world);
        }
    }
    return found;
}

// The grove's fight: its exit box is shut while Thrundle stands; striking its heart starts the
// player's finale, and the finale's last answer (the trigger list the player's state machine
// fires) fells Thrundle, lets her go and opens the box, which leaves for the unhealthy lands,
// saved.
class ElderGroveTest : public Test::LevelFixture {
protected:
    static LaylaHandle layla() {
        LaylaHandle player = entity("Player").Get<LaylaHandle>();
        return player;
    }
    static bool standsFree() {
        return layla().Exists() && layla().State() == PlayerState::Idle && layla().Record().movementFrozen == 0;
    }
    void placePlayer(const Talvek::Vector3& at) {
        atSeam([&] { PlayerStates::PlaceAt(layla().Record(), at); });
    }

    Quillmoor::Test::TemporaryHome home_;
};

TEST_F(ElderGroveTest, TheExitIsShutUntilTheFinaleFellsThrundleAndThenLeadsToTheNextWorld) {
    start(StateGame::Worlds[2]);
    settle();
    const auto fire = [&](const char* name) {
        atSeam([&] {
            TriggerListHandle list = entity(name).Get<TriggerListHandle>();
            ASSERT_TRUE(list.Exists()) << name;
            list.Trigger();
        });
    };
    const Talvek::Vector3 exitBox(9.5f, 0.0f, 7.5f);
    // She runs into the grove and past its opening scene; then she walks into the exit box.
    ASSERT_TRUE(frameUntil(standsFree, std::chrono::seconds(10)));
    placePlayer(exitBox);
    for (int i = 0; i < 60; ++i) {
        frame();
    }
    EXPECT_EQ(state().worldPath_, StateGame::Worlds[2]) << "the exit lets her out while Thrundle stands";

    placePlayer(Talvek::Vector3(5.5f, 0.0f, 5.5f));
    fire("HeartSwitch");
    EXPECT_TRUE(frameUntil([] { return layla().State() == PlayerState::Finale; }));
    fire("EndEvent");
    ASSERT_TRUE(frameUntil([] {
        ThrundleHandle thrundle = entity("Thrundle").Get<ThrundleHandle>();
        return thrundle.Exists() && thrundle.Machine().CurrentState() == ThrundleState::Fall && standsFree();
    })) << "Thrundle falls and she is let go";
    EXPECT_EQ(state().worldPath_, StateGame::Worlds[2]) << "the fight's end leaves her in the grove";
    placePlayer(exitBox);
    ASSERT_TRUE(frameUntil([&] { return state().worldPath_ == StateGame::Worlds[3]; }, std::chrono::seconds(3)));
    EXPECT_EQ(GameDataSystem::SavedName(), StateGame::Worlds[3]);
}

// A boss's opening: the first time she steps into the entry box, the cut-scene starts and
// raises the boss's banner ("UIBossName") in full while it runs; then the banner fades and the
// cut-scene lets her go.
struct OpeningCase {
    const char* path;
    Talvek::Vector3 entry;   // a point in the entry box
};

void PrintTo(const OpeningCase& opening, std::ostream* out) { *out << opening.path; }

class BossOpeningTest : public Test::LevelFixture, public testing::WithParamInterface<OpeningCase> {
protected:
    Quillmoor::Test::TemporaryHome home_;
};

TEST_P(BossOpeningTest, TheEntryBoxRaisesTheBannerInTheCutSceneWhichThenLetsHerGo) {
    start(GetParam().path);
    settle();
    LaylaHandle player;
    Talvek::SpriteHandle banner;
    CinematicSystem* cinematic = nullptr;
    atSeam([&] {
        player = entity("Player").Get<LaylaHandle>();
        banner = entity("UIBossName").Get<Talvek::SpriteHandle>();
        cinematic = static_cast<CinematicSystem*>(world()->SystemByType(CinematicSystem::Id));
        PlayerStates::PlaceAt(player.Record(), GetParam().entry);
    });
    ASSERT_TRUE(player.Exists() && banner.Exists() && cinematic != nullptr && cinematic->FirstComponent() >= 0);
    const unsigned cut = static_cast<unsigned>(cinematic->FirstComponent());
    EXPECT_TRUE(frameUntil([&] { return banner.Opacity() >= 1.0f && cinematic->InCinematic(cut); }))
        << "the banner stands in full while the cut-scene runs";
    EXPECT_TRUE(frameUntil([&] { return banner.Opacity() <= 0.0f && !cinematic->InCinematic(cut); },
                           std::chrono::seconds(8)))
        << "the banner fades and the cut-scene ends";
}

INSTANTIATE_TEST_SUITE_P(EveryBoss, BossOpeningTest,
                         testing::Values(OpeningCase{StateGame::Worlds[2], {5.5f, 0.0f, 2.5f}},
                                         OpeningCase{StateGame::Worlds[5], {10.5f, 0.0f, 4.5f}},
                                         OpeningCase{StateGame::Worlds[8], {3.0f, 1.0f, 6.0f}}),
                         [](const testing::TestParamInfo<OpeningCase>& opening) { return nameOf(opening.param.path); });

// The last arena's way out: off until the queen's death script switches it on; fired, it
// leaves for the swamp's menu and keeps the arena as the saved level.
class SwampArenaWayOutTest : public Test::LevelFixture {
protected:
    Quillmoor::Test::TemporaryHome home_;
};

TEST_F(SwampArenaWayOutTest, IsOffUntilHerDeathAndLeadsToTheSwampMenuWithoutSaving) {
    start(StateGame::Worlds[8]);
    settle();
    const std::string saved = GameDataSystem::SavedName();
    atSeam([] {
        OBBTriggerHandle box = entity("WayOutTrigger").Get<OBBTriggerHandle>();
        ASSERT_TRUE(box.Exists());
        EXPECT_FALSE(box.Enabled()) << "shut while she lives";
        TriggerListHandle list = entity("WayOutTrigger").Get<TriggerListHandle>();
        ASSERT_TRUE(list.Exists());
        list.Trigger();
    });
    ASSERT_TRUE(frameUntil([&] { return state().worldPath_ == "Data/Worlds/MainMenuSwamp.wld.bin"; },
                           std::chrono::seconds(3)));
    EXPECT_EQ(GameDataSystem::SavedName(), saved) << "nothing saved on the way out";
}

INSTANTIATE_TEST_SUITE_P(EveryWorld, GameWorldsTest, testing::ValuesIn(worlds()), testName);
INSTANTIATE_TEST_SUITE_P(EveryLevel, GameWorldExitTest, testing::ValuesIn(levels()), testName);

// The world paths in the sources of the data: the splash's targets, the menus' first level,
// the pause sets' menus, and the worlds that level scripts save and change to.
std::set<std::string> namedWorlds() {
    const std::regex path(R"(Data/Worlds/[A-Za-z0-9_.\-]+\.wld\.bin)");
    std::set<std::string> named;
    const fs::path data = fs::path(Talvek::Test::SourceDir()) / "data";
    for (const char* folder : {"entities", "scripts"}) {
        for (const auto& file : fs::recursive_directory_iterator(data / folder)) {
            const std::string ext = file.path().extension().string();
            if (ext != ".yml" && ext != ".nut") {
                continue;
            }
            std::ifstream in(file.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
                named.insert(it->str());
            }
        }
    }
    return named;
}

TEST(GameWorldPathsTest, EveryWorldTheDataNamesIsBakedOrAPendingWorldOfTheList) {
    const std::set<std::string> named = namedWorlds();
    ASSERT_FALSE(named.empty());
    // Each world of the list is reached from the one before it (or from the intro), unless that
    // one is an arena not baked yet, whose exit is its own.
    for (unsigned i = 0; i < StateGame::WorldCount; ++i) {
        if (i == 0 || baked(StateGame::Worlds[i - 1])) {
            EXPECT_EQ(named.count(StateGame::Worlds[i]), 1u) << StateGame::Worlds[i] << " is never reached";
        }
    }
    for (const std::string& world : named) {
        bool listed = false;
        for (const WorldCase& known : worlds()) {
            listed = listed || world == known.path;
        }
        EXPECT_TRUE(listed) << world << " is named in data/ but is no world of the game";
        // The boss arenas may not have landed yet; every other world must be baked.
        EXPECT_TRUE(baked(world) || listIndex(world) == 5 || listIndex(world) == 8) << world << " is not baked";
    }
}

}  // namespace
}  // namespace Quillmoor
