// GameMain as the player meets it, through the built program: each run gets its own working
// directory and HOME. The working directory holds no game data unless a test adds it, so a
// run stops right after the settings step with the missing-data message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "game/app/GameMain.h"
#include "tests/support/ProgramRun.h"

namespace Quillmoor {
namespace {

namespace fs = std::filesystem;

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("quillmoor-main-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "run");
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    fs::path userSettings() const { return root_ / "home/Documents/Carvello/Quillmoor/Settings.yml"; }

    // A run with HOME at the test's home folder, unless set names another HOME.
    Talvek::Test::ProgramResult run(std::vector<std::string> set = {}) {
        if (std::none_of(set.begin(), set.end(), [](const std::string& e) { return e.rfind("HOME=", 0) == 0; })) {
            set.push_back("HOME=" + (root_ / "home").string());
        }
        return Talvek::Test::RunProgram(Talvek::Test::ProgramDir() + "/Quillmoor", {}, (root_ / "run").string(),
                                        set, {"XDG_CONFIG_HOME", "QUILLMOOR_START_WORLD"});
    }

    // The text of a key of the saved settings file ("" when the file or key is missing).
    std::string saved(const char* key) const {
        std::ifstream in(userSettings(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.empty()) {
            return "";
        }
        Talvek::DataFileIOYAML reader;
        if (!reader.Read(Talvek::DataLocation(text.data(), static_cast<unsigned>(text.size()), "Settings.yml", false))) {
            return "";
        }
        const Talvek::FileDataSubNode* value = reader.Root()->Data(key);
        return value != nullptr ? value->AsString() : "";
    }

    fs::path root_;
};

TEST_F(GameMainTest, SettingsAreReadPlayerFileFirstAndSavedWithBothVolumes) {
    struct Case {
        const char* name;
        const char* defaultFile;   // "Default/Settings.yml" of the working directory
        const char* userFile;      // the per-user "Settings.yml"
        const char* music;
        const char* sound;
    };
    const Case cases[] = {
        {"first start", nullptr, nullptr, "1", "1"},
        {"music only", nullptr, "Settings:\n  MusicVolume: 0.25\n", "0.25", "1"},
        {"Default does not shadow", "Settings:\n  MusicVolume: 0.5\n", "Settings:\n  MusicVolume: 0.25\n", "0.25", "1"},
        {"Default seeds a first start", "Settings:\n  SoundVolume: 0.5\n", nullptr, "1", "0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "home");
        fs::remove_all(root_ / "run/Default");
        fs::create_directories(root_ / "home");
        if (c.defaultFile != nullptr) {
            write(root_ / "run/Default/Settings.yml", c.defaultFile);
        }
        if (c.userFile != nullptr) {
            write(userSettings(), c.userFile);
        }
        EXPECT_EQ(run().exitCode, GAME_DATA_MISSING);
        EXPECT_EQ(saved("MusicVolume"), c.music);
        EXPECT_EQ(saved("SoundVolume"), c.sound);
    }
}

TEST_F(GameMainTest, AnEmptyHomeMakesNoFolderAndSavesNothing) {
    const bool rootHadIt = fs::exists("/Carvello");
    const Talvek::Test::ProgramResult result = run({"HOME="});
    EXPECT_EQ(result.exitCode, GAME_DATA_MISSING);
    EXPECT_NE(result.errors.find("no documents folder"), std::string::npos) << result.errors;
    EXPECT_EQ(fs::exists("/Carvello"), rootHadIt);
    EXPECT_TRUE(fs::is_empty(root_ / "run"));
    EXPECT_TRUE(fs::is_empty(root_ / "home"));
}

TEST_F(GameMainTest, ABrokenInstallNamesTheMissingFileAndTheFoldersSearched) {
    const std::string run = fs::canonical(root_ / "run").string();
    const Talvek::Test::ProgramResult noIndex = this->run();
    EXPECT_EQ(noIndex.exitCode, GAME_DATA_MISSING);
    EXPECT_NE(noIndex.errors.find("\"Data/edb.yml\" was not found in the data folders \"" + run + "\""),
              std::string::npos)
        << noIndex.errors;

    write(root_ / "run/Default/Data/edb.yml", "ConceptIndex:\n  Entities: []\n");
    const Talvek::Test::ProgramResult noWorld = this->run({"QUILLMOOR_START_WORLD=Data/Worlds/Nowhere.wld.bin"});
    EXPECT_EQ(noWorld.exitCode, GAME_DATA_MISSING);
    EXPECT_NE(noWorld.errors.find("\"Data/Worlds/Nowhere.wld.bin\" was not found in the data folders \"" + run +
                                  "\", \"" + run + "/Default\""),
              std::string::npos)
        << noWorld.errors;
}

TEST_F(GameMainTest, WithoutADisplayOneLineSaysSoAndTheExitIsNotZero) {
    const Talvek::Test::ProgramResult result = Talvek::Test::RunProgram(
        Talvek::Test::ProgramDir() + "/Quillmoor", {}, (root_ / "run").string(), {"HOME=" + (root_ / "home").string()},
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.errors.find("no display"), std::string::npos) << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_FALSE(fs::exists(userSettings()));
}

}  // namespace
}  // namespace Quillmoor
