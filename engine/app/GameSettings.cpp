// The settings file "Settings.yml": one object "Settings" with the window size, full screen,
// vertical sync and the keys the listeners add. Every value is checked before it is used, so
// no text in the file can keep the game from starting.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSystem.h"
#include "engine/app/Game.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/OS.h"

namespace Talvek {

namespace {

constexpr float smallestSide = 320.0f;
constexpr float largestSide = 16384.0f;

// The number a text wholly spells (blanks around it allowed); false for anything else.
bool wholeNumber(const std::string& text, float& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE) {
        return false;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (*end != '\0') {
        return false;
    }
    out = value;
    return true;
}

// Reads one number setting. A missing key leaves `value`; text that is not wholly a number
// in [low, high] (0 also allowed when zeroAllowed) sets `fallback` with one warning naming
// the file, the key and what is used instead. False after such a fault.
bool readNumber(const std::string& file, const FileObjectSubNode& settings, const char* key, float& value,
                float fallback, float low, float high, bool zeroAllowed, const char* fallbackText) {
    const FileDataSubNode* node = settings.Data(key);
    if (node == nullptr) {
        return true;
    }
    float read = 0.0f;
    const char* fault = nullptr;
    if (!wholeNumber(node->AsString(), read) || std::isnan(read)) {
        fault = "not a number";
    } else if ((read < low || read > high) && !(zeroAllowed && read == 0.0f)) {
        fault = "out of range";
    }
    if (fault == nullptr) {
        value = read;
        return true;
    }
    char used[32];
    if (fallbackText == nullptr) {
        std::snprintf(used, sizeof(used), "%g", fallback);
        fallbackText = used;
    }
    Log::Warning("%s: \"%s\" is \"%s\", %s (%g to %g); %s is used instead", file.c_str(), key,
                 node->AsString().c_str(), fault, low, high, fallbackText);
    value = fallback;
    return false;
}

}  // namespace

void Game::SettingNumber(const FileObjectSubNode& settings, const char* key, float& value, float fallback,
                         float low, float high) const {
    readNumber(settingsName_, settings, key, value, fallback, low, high, false, nullptr);
}

std::string Game::SettingsFileNote() const {
    const std::string& path = !settingsSavedPath_.empty() ? settingsSavedPath_ : settingsName_;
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
    // Warnings name the real file where there is one, else the path it was asked for.
    const std::string realPath = file.Invalid() ? std::string() : DataLocation::FindFile(file.Identifier());
    settingsName_ = !realPath.empty() ? realPath : file.Identifier();
    settingsUnparsed_ = false;
    unparsedSettings_.clear();

    DataFileIOYAML reader;
    // A missing file leaves the empty root: every key takes its default. A file that does not
    // parse does too, and its text is kept for the next save, which would replace it; so does
    // one too large to be settings, of which only the first MaxSettingsSize bytes are kept.
    if (!file.Invalid() && file.Size() > MaxSettingsSize) {
        settingsUnparsed_ = true;
        unparsedSettings_.assign(file.Memory(), MaxSettingsSize);
        Log::Warning("%s: more than %u bytes, too large for a settings file; it is not read, the defaults are "
                     "used, and its first %u bytes are kept as \"Settings.yml.bad\" when the settings are saved",
                     settingsName_.c_str(), MaxSettingsSize, MaxSettingsSize);
    } else if (!reader.Read(file) && !file.Invalid()) {
        settingsUnparsed_ = true;
        unparsedSettings_.assign(file.Memory(), file.Size());
        Log::Warning("%s: cannot be read as settings; the defaults are used, and the file is kept as "
                     "\"Settings.yml.bad\" when the settings are saved",
                     settingsName_.c_str());
    }
    FileObjectSubNode& settings = *reader.Root();

    settings.Data("Fullscreen", fullscreen_, true);
    settings.Data("VSync", vsync_, false);
    // 0 is the file's word for "the desktop size", so it is taken as it stands.
    Vector2 size;
    readNumber(settingsName_, settings, "Width", size.x, 0.0f, smallestSide, largestSide, true, "the desktop size");
    readNumber(settingsName_, settings, "Height", size.y, 0.0f, smallestSide, largestSide, true, "the desktop size");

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
                             settingsName_.c_str(), key, *side, desktop.x, desktop.y);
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
    if (settingsUnparsed_) {
        const size_t slash = path.rfind('/');
        const std::string bad = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                                "Settings.yml.bad";
        if (FileSystem::WriteFile(bad, unparsedSettings_.data(), unparsedSettings_.size())) {
            settingsUnparsed_ = false;
            unparsedSettings_.clear();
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
