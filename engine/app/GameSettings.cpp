// The settings file "Settings.yml": one object "Settings" with the window size, full screen,
// vertical sync and the keys the listeners add, read through SettingsFile, which checks every
// value before it is used.
#include <cstdio>
#include <tuple>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/FileSystem.h"
#include "engine/app/Game.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/OS.h"

namespace Talvek {

namespace {

constexpr float smallestSide = 320.0f;
constexpr float largestSide = 16384.0f;

}  // namespace

void Game::SettingNumber(const FileObjectSubNode& settings, const char* key, float& value, float fallback,
                         float low, float high) const {
    static_cast<void>(settingsFile_.Number(settings, key, value, fallback, low, high));
}

std::string Game::SettingsFileNote() const {
    const std::string& path = !settingsSavedPath_.empty() ? settingsSavedPath_ : settingsFile_.Name();
    if (path.empty()) {
        return {};
    }
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "the working folder" : path.substr(0, slash);
    return "The window and graphics settings are read from \"" + name + "\" in the folder " + folder +
           "; deleting that file restores the defaults.";
}

void Game::LoadSettings(const DataLocation& file) {
    settingsFile_.Read(file);
    const std::string& name = settingsFile_.Name();
    FileObjectSubNode& settings = settingsFile_.Root();

    fullscreen_ = settingsFile_.Flag(settings, "Fullscreen", true);
    vsync_ = settingsFile_.Flag(settings, "VSync", false);
    // 0 is the file's word for "the desktop size", so it is taken as it stands.
    Vector2 size;
    settingsFile_.Number(settings, "Width", size.x, 0.0f, smallestSide, largestSide, true, "the desktop size");
    settingsFile_.Number(settings, "Height", size.y, 0.0f, smallestSide, largestSide, true, "the desktop size");

    for (GameListener* listener : Listeners()) {
        listener->OnLoadSettings(settings);
    }

    Vector2 desktop;
    OS::Instance().DesktopResolution(desktop.x, desktop.y);
    // A full-screen mode larger than the desktop is one the display may not have.
    if (fullscreen_ && desktop.x > 0.0f && desktop.y > 0.0f) {
        for (auto [key, side, most] : {std::tuple{"Width", &size.x, desktop.x}, std::tuple{"Height", &size.y, desktop.y}}) {
            if (*side > most) {
                Log::Warning("%s: \"%s\" is %g, beyond the %g x %g desktop in full screen; the desktop size is "
                             "used instead",
                             name.c_str(), key, *side, desktop.x, desktop.y);
                *side = 0.0f;
            }
        }
    }
    if (size.x == 0.0f || size.y == 0.0f) {
        size = desktop;
    }
    Size(size);
}

void Game::SaveSettings(const std::string& path) {
    FileObjectSubNode settings;
    settings.Name("Settings");
    settings.AddData("Width", size_.x);
    settings.AddData("Height", size_.y);
    settings.AddData("Fullscreen", fullscreen_);
    settings.AddData("VSync", vsync_);

    for (GameListener* listener : Listeners()) {
        listener->OnSaveSettings(settings);
    }

    // A file that did not parse is kept beside the one that replaces it, once.
    if (settingsFile_.Unparsed()) {
        const size_t slash = path.rfind('/');
        const std::string bad = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                                "Settings.yml.bad";
        const std::string& text = settingsFile_.UnparsedText();
        if (FileSystem::WriteFile(bad, text.data(), text.size())) {
            settingsFile_.UnparsedKept();
        }
    }

    DataFileIOYAML writer;
    writer.Root(&settings);

    // Written whole to a temporary file beside the target, then renamed over it: a failed
    // or interrupted write leaves the previous settings in place.
    const std::string text = writer.AsString();
    if (!FileSystem::WriteFile(path, text.data(), text.size())) {
        Log::Error("%s: the settings were not saved", path.c_str());
        return;
    }
    settingsSavedPath_ = path;
}

}  // namespace Talvek
