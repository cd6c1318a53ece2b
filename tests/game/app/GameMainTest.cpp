// GameMain as the player meets it, through the built program: each run gets its own working
// directory and HOME. The working directory holds no game data unless a test adds it, so a
// run stops right after the settings step with the missing-data message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/app/GameListener.h"
#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "game/app/GameMain.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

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

// Each way a start can go wrong says what is wrong, once, and ends the run with its code.
// Every case but the settings one stops before a window opens.
TEST_F(GameMainTest, StartUpFailuresSayWhatIsWrongOnce) {
    const std::string run = fs::canonical(root_ / "run").string();
    const std::string folders = "in the data folders \"" + run + "\", \"" + run + "/Default\"";
    struct Case {
        const char* name;
        std::vector<std::string> set;
        std::vector<std::string> unset;
        std::vector<std::string> files;     // written under the working folder's "Default"
        const char* settings;               // the per-user "Settings.yml", or null
        int exitCode;
        std::vector<std::string> said;      // each appears in standard error
        bool oneLine;                       // standard error is that one line
    };
    const std::vector<std::string> display = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    const std::vector<std::string> game = {"Data/edb.yml", "Data/Worlds/Splash.wld.bin"};
    std::vector<std::string> install = game;
    for (const char* shader : {"Default.sdr.bin", "Default.vs", "Default.fs", "UI.sdr.bin", "UI.vs", "UI.fs"}) {
        install.push_back(std::string("Shaders/") + shader);
    }
    std::vector<std::string> noUIFragment = install;
    noUIFragment.pop_back();
    const Case cases[] = {
        {"no display named", {}, display, install, nullptr, Talvek::GameListener::WindowError,
         {"Quillmoor: no display to open the window on (DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are unset)"},
         true},
        // An X display that is not there is not replaced by an invisible window.
        {"a display that cannot be opened", {"DISPLAY=:97"}, display, install, nullptr, Talvek::GameListener::WindowError,
         {"Quillmoor: the display DISPLAY=:97 cannot be opened"}, true},
        {"no concept index", {}, {}, {}, nullptr, GAME_DATA_MISSING,
         {"\"Data/edb.yml\", \"Data/Worlds/Splash.wld.bin\", \"Shaders/Default.sdr.bin\"",
          "were not found in the data folders \"" + run + "\""},
         false},
        {"no shaders", {}, {}, game, nullptr, GAME_DATA_MISSING,
         {"\"Shaders/Default.sdr.bin\", \"Shaders/Default.vs\", \"Shaders/Default.fs\", \"Shaders/UI.sdr.bin\", "
          "\"Shaders/UI.vs\", \"Shaders/UI.fs\" were not found " + folders},
         false},
        {"one shader", {}, {}, noUIFragment, nullptr, GAME_DATA_MISSING,
         {"The game data is incomplete: \"Shaders/UI.fs\" was not found " + folders}, false},
        {"a start world that is not there", {"QUILLMOOR_START_WORLD=Data/Worlds/Nowhere.wld.bin"}, {}, install,
         nullptr, GAME_DATA_MISSING,
         {"QUILLMOOR_START_WORLD names the world \"Data/Worlds/Nowhere.wld.bin\", which is not " + folders},
         false},
        // Bad values warn and fall back; the run goes on (here to the missing world).
        {"bad settings values", {}, {}, {"Data/edb.yml"}, "Settings:\n  Fullscreen: maybe\n  VSync: 2\n  Width: wide\n",
         GAME_DATA_MISSING,
         {"\"Fullscreen\" is \"maybe\", not true or false", "\"VSync\" is \"2\", not true or false",
          "\"Width\" is \"wide\", not a number", "\"Data/Worlds/Splash.wld.bin\""},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "run/Default");
        fs::remove_all(root_ / "home");
        fs::create_directories(root_ / "home");
        for (const std::string& file : c.files) {
            write(root_ / "run/Default" / file, "-");
        }
        if (c.settings != nullptr) {
            write(userSettings(), c.settings);
        }
        std::vector<std::string> set = c.set;
        set.push_back("HOME=" + (root_ / "home").string());
        const Talvek::Test::ProgramResult result = Talvek::Test::RunProgram(
            Talvek::Test::ProgramDir() + "/Quillmoor", {}, (root_ / "run").string(), set, c.unset);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
        for (const std::string& text : c.said) {
            EXPECT_NE(result.errors.find(text), std::string::npos) << text << "\n" << result.errors;
        }
        if (c.oneLine) {
            EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
            EXPECT_FALSE(fs::exists(userSettings()));
        }
    }
}

// The game started in its data and quit as the desktop quits it (SIGTERM becomes the window's
// quit once its threads run) exits 0; built with the sanitizers, that exit also means no leak
// and no fault was reported.
TEST_F(GameMainTest, AStartedGameQuitsCleanlyWithExitZero) {
    const auto quitOnceRunning = [](pid_t child) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        const fs::path tasks = "/proc/" + std::to_string(child) + "/task";
        std::error_code error;
        while (std::chrono::steady_clock::now() < giveUp &&
               std::distance(fs::directory_iterator(tasks, error), fs::directory_iterator()) < 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(child, SIGTERM);
    };
    const Talvek::Test::ProgramResult result = Talvek::Test::RunProgram(
        Talvek::Test::ProgramDir() + "/Quillmoor", {}, Talvek::Test::DataDir(), {"HOME=" + (root_ / "home").string()},
        {"XDG_CONFIG_HOME", "QUILLMOOR_START_WORLD", "SDL_NO_SIGNAL_HANDLERS"}, quitOnceRunning);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors.find("Sanitizer"), std::string::npos) << result.errors;
}

}  // namespace
}  // namespace Quillmoor
