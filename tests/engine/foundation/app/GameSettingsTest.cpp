#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/app/Game.h"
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
    void OnLoadSettings(FileObjectSubNode& settings) override { settings.Data("MusicVolume", music_, music_); }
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
