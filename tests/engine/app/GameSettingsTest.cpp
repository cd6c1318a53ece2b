#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/app/Game.h"
#include "engine/foundation/os/OS.h"

namespace Talvek {
namespace {

// A listener that keeps one volume key, as the game library's listener does.
class VolumeListener : public GameListener {
public:
    void OnStartup() override {}
    void OnStartupResult(SubsystemError) override {}
    void OnShutdown() override {}
    void OnReserved0(void*) override {}
    void OnReserved1(void*) override {}
    void OnLoadSettings(FileObjectSubNode& settings) override {
        Game::Instance().SettingNumber(settings, "MusicVolume", music_, music_, 0.0f, 1.0f);
    }
    void OnSaveSettings(FileObjectSubNode& settings) override { settings.AddData("MusicVolume", music_); }
    float music_ = 1.0f;
};

class GameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/talvek-settings-XXXXXX";
        folder_ = mkdtemp(pattern);
        game_.AddListener(&listener_);
        OS::Instance().DesktopResolution(desktop_.x, desktop_.y);
    }
    void TearDown() override {
        game_.RemoveListener(&listener_);
        std::remove((folder_ + "/Settings.yml").c_str());
        std::remove((folder_ + "/Settings.yml.bad").c_str());
        rmdir(folder_.c_str());
    }

    // Loads settings from the text as if it were the file.
    void load(const std::string& text) {
        std::string copy = text;
        DataLocation location(copy.data(), static_cast<unsigned>(copy.size()), "Settings.yml", false);
        game_.LoadSettings(location);
    }

    std::string read(const std::string& path) {
        std::ifstream stream(path);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    Game& game_ = Game::Instance();
    VolumeListener listener_;
    std::string folder_;
    Vector2 desktop_;
};

TEST_F(GameSettingsTest, FirstRunIsFullScreenAtDesktopSizeAndIsSavedSo) {
    game_.LoadSettings(DataLocation());
    EXPECT_TRUE(game_.Fullscreen());
    EXPECT_FALSE(game_.Vsync());
    EXPECT_EQ(game_.Size().x, desktop_.x);
    EXPECT_EQ(game_.Size().y, desktop_.y);

    std::string path = folder_ + "/Settings.yml";
    game_.SaveSettings(path);
    std::string text = read(path);
    EXPECT_NE(text.find("Settings"), std::string::npos);
    EXPECT_NE(text.find("Fullscreen: true"), std::string::npos);
    EXPECT_NE(text.find("MusicVolume: 1"), std::string::npos);
}

TEST_F(GameSettingsTest, SaveThenLoadRestoresEveryKey) {
    load("Settings:\n  Width: 1280\n  Height: 720\n  Fullscreen: false\n  VSync: true\n  MusicVolume: 0.25\n");
    std::string path = folder_ + "/Settings.yml";
    game_.SaveSettings(path);

    game_.Size(Vector2(1.0f, 1.0f));
    game_.Fullscreen(true);
    game_.Vsync(false);
    listener_.music_ = 1.0f;
    load(read(path));
    EXPECT_EQ(game_.Size().x, 1280.0f);
    EXPECT_EQ(game_.Size().y, 720.0f);
    EXPECT_FALSE(game_.Fullscreen());
    EXPECT_TRUE(game_.Vsync());
    EXPECT_FLOAT_EQ(listener_.music_, 0.25f);
}

TEST_F(GameSettingsTest, ValuesReadAsTheFileSaysThem) {
    struct Case {
        const char* text;
        bool fullscreen;
        float width;
        float height;
    };
    const Case cases[] = {
        // Bools are true only for "true" in any casing.
        {"Settings:\n  Fullscreen: TRUE\n  Width: 640\n  Height: 480\n", true, 640, 480},
        {"Settings:\n  Fullscreen: yes\n  Width: 640\n  Height: 480\n", false, 640, 480},
        // One zero dimension makes both the desktop's.
        {"Settings:\n  Fullscreen: false\n  Width: 0\n  Height: 720\n", false, -1, -1},
        // The object under the first top-level key is read whatever its name.
        {"Options:\n  Fullscreen: false\n  Width: 800\n  Height: 600\n", false, 800, 600},
        // Text that is no document gives the defaults.
        {"::: not yaml [", true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        load(c.text);
        EXPECT_EQ(game_.Fullscreen(), c.fullscreen);
        EXPECT_EQ(game_.Size().x, c.width < 0 ? desktop_.x : c.width);
        EXPECT_EQ(game_.Size().y, c.height < 0 ? desktop_.y : c.height);
    }
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// A value that cannot be used takes its default with one warning naming the file and the
// key, and the default is what the next save writes.
TEST_F(GameSettingsTest, BadValuesFallBackToTheirDefaultsWithOneWarningAndAreSavedCorrected) {
    const std::string wider = std::to_string(int(desktop_.x) + 8);
    struct Case {
        std::string values;   // lines under "Settings:", after "Fullscreen: false"
        float width;          // -1: the desktop's
        float height;
        float music;
        std::string warning;  // empty when none is due
    };
    const Case cases[] = {
        {"Width: abc\n  Height: 720", -1, -1, 1, "\"Width\" is \"abc\", not a number"},
        {"Width: 1280px\n  Height: 720", -1, -1, 1, "\"Width\" is \"1280px\", not a number"},
        {"Width: 100\n  Height: 720", -1, -1, 1, "\"Width\" is \"100\", out of range (320 to 16384)"},
        {"Width: 800\n  Height: 20000", -1, -1, 1, "\"Height\" is \"20000\", out of range"},
        {"Width: 800\n  Height: nan", -1, -1, 1, "\"Height\" is \"nan\", not a number"},
        {"Width: 800\n  Height: 600\n  MusicVolume: 1.5", 800, 600, 1, "\"MusicVolume\" is \"1.5\", out of range (0 to 1)"},
        {"Width: 800\n  Height: 600\n  MusicVolume: -0.25", 800, 600, 1, "\"MusicVolume\" is \"-0.25\", out of range"},
        {"Width: 800\n  Height: 600\n  MusicVolume: NaN", 800, 600, 1, "\"MusicVolume\" is \"NaN\", not a number"},
        {"Width: 800\n  Height: 600\n  MusicVolume: loud", 800, 600, 1, "\"MusicVolume\" is \"loud\", not a number"},
        {"Fullscreen: true\n  Width: " + wider + "\n  Height: 480", -1, -1, 1,
         "\"Width\" is " + wider + ", beyond the"},
        // Good values, and 0 for "the desktop size", pass without a word.
        {"Width: 320\n  Height: 16384\n  MusicVolume: 0", 320, 16384, 0, ""},
        {"Width: 0\n  Height: 720", -1, -1, 1, ""},
    };
    const std::string path = folder_ + "/Settings.yml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        listener_.music_ = 1.0f;
        testing::internal::CaptureStderr();
        load("Settings:\n  Fullscreen: false\n  " + c.values + "\n");
        const std::string logged = testing::internal::GetCapturedStderr();
        const Vector2 expected(c.width < 0 ? desktop_.x : c.width, c.height < 0 ? desktop_.y : c.height);
        EXPECT_EQ(game_.Size().x, expected.x);
        EXPECT_EQ(game_.Size().y, expected.y);
        EXPECT_FLOAT_EQ(listener_.music_, c.music);
        EXPECT_EQ(count(logged, "warning"), c.warning.empty() ? 0u : 1u) << logged;
        if (!c.warning.empty()) {
            EXPECT_NE(logged.find("Settings.yml: " + c.warning), std::string::npos) << logged;
        }

        // The saved file holds the corrected values: it reads back to them without a word.
        game_.SaveSettings(path);
        listener_.music_ = 0.5f;
        testing::internal::CaptureStderr();
        load(read(path));
        EXPECT_EQ(count(testing::internal::GetCapturedStderr(), "warning"), 0u);
        EXPECT_EQ(game_.Size().x, expected.x);
        EXPECT_EQ(game_.Size().y, expected.y);
        EXPECT_FLOAT_EQ(listener_.music_, c.music);
    }
}

// A file that does not parse is kept once as "Settings.yml.bad" beside the defaults the
// save writes, and the start-up note names the file and its folder.
TEST_F(GameSettingsTest, AFileThatDoesNotParseIsKeptAsBadBesideTheDefaults) {
    const std::string broken = "Settings:\n  Width: [1280\n  : : :\n";
    testing::internal::CaptureStderr();
    load(broken);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("Settings.yml: cannot be read as settings"), std::string::npos) << logged;
    EXPECT_NE(logged.find("\"Settings.yml.bad\""), std::string::npos) << logged;
    EXPECT_TRUE(game_.Fullscreen());
    EXPECT_EQ(game_.Size().x, desktop_.x);

    const std::string path = folder_ + "/Settings.yml";
    game_.SaveSettings(path);
    EXPECT_EQ(read(folder_ + "/Settings.yml.bad"), broken);
    EXPECT_NE(read(path).find("Fullscreen: true"), std::string::npos);
    // Kept once: a later save does not write the defaults over the kept file.
    game_.SaveSettings(path);
    EXPECT_EQ(read(folder_ + "/Settings.yml.bad"), broken);
    EXPECT_EQ(game_.SettingsFileNote(), "The window and graphics settings are read from \"Settings.yml\" in the folder " +
                                            folder_ + "; deleting that file restores the defaults.");

    // A missing file is a first start, not a broken one.
    std::remove((folder_ + "/Settings.yml.bad").c_str());
    game_.LoadSettings(DataLocation());
    game_.SaveSettings(path);
    EXPECT_NE(access((folder_ + "/Settings.yml.bad").c_str(), F_OK), 0);
}

TEST_F(GameSettingsTest, UnwritableFolderKeepsTheOldFile) {
    std::string path = folder_ + "/Settings.yml";
    load("Settings:\n  Width: 1024\n  Height: 768\n  Fullscreen: false\n");
    game_.SaveSettings(path);
    std::string before = read(path);

    if (geteuid() != 0) {
        chmod(folder_.c_str(), 0500);
    } else {
        // Root writes anywhere: a path under a missing folder cannot be written either.
        path = folder_ + "/missing/Settings.yml";
    }
    game_.Size(Vector2(320.0f, 200.0f));
    game_.SaveSettings(path);
    chmod(folder_.c_str(), 0700);
    EXPECT_EQ(read(folder_ + "/Settings.yml"), before);
}

}  // namespace
}  // namespace Talvek
