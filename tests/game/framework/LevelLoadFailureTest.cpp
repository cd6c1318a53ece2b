// A level whose world file is missing or damaged, played headless: the player is told which
// level did not load, and the game goes back to the main menu, which still offers to continue
// the sound save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/framework/SaveRecord.h"
#include "game/ui/UIMainMenuFamilyControllerSystem.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/game/framework/TemporaryHome.h"

namespace Quillmoor::Test {
namespace {

namespace fs = std::filesystem;

struct Broken {
    const char* name;
    const char* world;
    bool missing;
    const char* fault;   // the start of the log's precise reason
};

class LevelLoadFailureTest : public LevelFixture, public testing::WithParamInterface<Broken> {
protected:
    void SetUp() override {
        SaveRecord sound;
        sound.name = StateGame::Worlds[1];
        const SaveRecord::Bytes bytes = sound.Write();
        fs::create_directories(home_.UserFolder());
        std::ofstream(home_.UserFolder() / "GameData.bin", std::ios::binary).write(bytes.data(), bytes.size());

        // The damaged world: the demo level cut in half, under a name of its own.
        const fs::path data = home_.Root() / "data";
        fs::create_directories(data / "Data/Worlds");
        std::ifstream whole(fs::path(Talvek::Test::DataDir()) / DEMO_LEVEL, std::ios::binary);
        const std::string bytesOfLevel((std::istreambuf_iterator<char>(whole)), {});
        ASSERT_GT(bytesOfLevel.size(), 1000u);
        std::ofstream(data / "Data/Worlds/cut-level.wld.bin", std::ios::binary)
            .write(bytesOfLevel.data(), static_cast<std::streamsize>(bytesOfLevel.size() / 2));
        addDataFolder(data.string());
    }

    TemporaryHome home_;
};

TEST_P(LevelLoadFailureTest, NamesTheLevelToThePlayerAndReturnsToTheMenuWithContinueOffered) {
    testing::internal::CaptureStderr();
    start(GetParam().world);
    const bool atMenu = frameUntil([] {
        return state().worldPath_ == StateGame::MainMenuWorld && entity("UIBtnContinue").Exists();
    });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(atMenu) << log;
    const std::string message = std::string("The level \"") + GetParam().world + "\" could not be loaded: its file is " +
                                (GetParam().missing ? "missing" : "damaged") + ". The game returns to the main menu.";
    EXPECT_NE(log.find(message), std::string::npos) << log;
    // The message comes once, and the log keeps the precise fault.
    EXPECT_EQ(log.find(message), log.rfind(message));
    EXPECT_NE(log.find(GetParam().fault), std::string::npos) << log;

    auto* menu = static_cast<UIMainMenuFamilyControllerSystem*>(
        world()->SystemByType(UIMainMenuFamilyControllerSystem::Id));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->ActiveComponentIterator().Valid());
    EXPECT_TRUE(menu->ContinueAvailable(*menu->ActiveComponentIterator()));
}

INSTANTIATE_TEST_SUITE_P(MissingAndDamaged, LevelLoadFailureTest,
                         testing::Values(Broken{"Missing", "Data/Worlds/no-such-level.wld.bin", true,
                                                "world image Data/Worlds/no-such-level.wld.bin is missing"},
                                         Broken{"Damaged", "Data/Worlds/cut-level.wld.bin", false,
                                                "Data/Worlds/cut-level.wld.bin: pointer 0 of the run at byte"}),
                         [](const testing::TestParamInfo<Broken>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace Quillmoor::Test
