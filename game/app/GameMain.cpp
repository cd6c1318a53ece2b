#include "game/app/GameMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSystem.h"
#include "engine/foundation/os/OS.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/GameFactory.h"
#include "game/app/GameDataSystem.h"
#include "game/app/QuillmoorGame.h"
#include "game/app/StateGame.h"

namespace {

using Talvek::DataLocation;

constexpr const char* SETTINGS_NAME = "Settings.yml";
constexpr const char* CONCEPT_INDEX = "Data/edb.yml";

// True when some display can take the window: an X or Wayland session, or a video driver
// named outright (the offscreen one of headless runs, say).
bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// A real file read whole, up to one byte past the largest settings file (so that the settings
// can refuse a larger one by name without reading all of it), or an invalid location when it
// cannot be opened.
DataLocation realFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return DataLocation();
    }
    std::string bytes(Talvek::Game::MaxSettingsSize + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.empty()) {
        return DataLocation();
    }
    char* memory = new char[bytes.size()];
    bytes.copy(memory, bytes.size());
    return DataLocation(memory, static_cast<unsigned>(bytes.size()), path, true);
}

// The player's own settings file comes first, so that a copy shipped in "Default" only
// seeds a first start; without one the search path is asked.
DataLocation settingsFile() {
    if (!Quillmoor::SettingsFilePath.empty()) {
        DataLocation own = realFile(Quillmoor::SettingsFilePath);
        if (!own.Invalid()) {
            return own;
        }
    }
    return DataLocation(SETTINGS_NAME);
}

// The first of the files the game starts with that no data folder holds, or empty.
std::string missingStartFile(const std::string& world) {
    for (const std::string& path : {std::string(CONCEPT_INDEX), world}) {
        if (!DataLocation::Exists(path)) {
            return path;
        }
    }
    return {};
}

std::string absolute(const std::string& folder) {
    std::error_code ignored;
    std::string path = std::filesystem::absolute(folder, ignored).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path.empty() ? folder : path;
}

}  // namespace

extern "C" {

int GameMain() {
    if (!displayAvailable()) {
        std::fputs("Quillmoor: no display to open the window on (DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are unset)\n",
                   stderr);
        return QuillmoorGame::WindowError;
    }
    Talvek::Game& game = Talvek::Game::Instance();
    Talvek::GameFactory::RegisterUserSystems(Talvek::GAME_SYSTEM_COUNT, Talvek::ComponentTypeNames,
                                             Talvek::ComponentTypeNameTable);
    // The data folders in search order, for the message of a broken install.
    std::vector<std::string> searched = {absolute(".")};
    if (DataLocation::AddLocation("Default")) {
        searched.push_back(absolute("Default"));
    }
    game.AddListener(QuillmoorGame::InstancePtr());
    game.GameTitle("Quillmoor - The Ol'veth Greyfell");
    game.Icon(103);

    const std::string folder = Quillmoor::UserFolder();
    if (folder.empty()) {
        Talvek::Log::Warning("no documents folder (HOME is unset): no per-user folder, settings are not saved");
        Quillmoor::SettingsFilePath.clear();
    } else {
        Quillmoor::SettingsFilePath = folder + "/" + SETTINGS_NAME;
        // What a write killed before its rename left beside the files it was replacing.
        static_cast<void>(Talvek::FileSystem::RemoveTemporaries(Quillmoor::SettingsFilePath));
        static_cast<void>(Talvek::FileSystem::RemoveTemporaries(Quillmoor::GameDataSystem::SavePath()));
        if (DataLocation::AddLocation(folder)) {
            searched.push_back(folder);
        }
    }
    game.LoadSettings(settingsFile());
    if (!Quillmoor::SettingsFilePath.empty()) {
        game.SaveSettings(Quillmoor::SettingsFilePath);
    }

    Quillmoor::StateGame& state = Quillmoor::StateGame::Instance();
    // A developer can start straight in a world (the game itself starts at the splash).
    if (const char* start = std::getenv("QUILLMOOR_START_WORLD"); start != nullptr && *start != '\0') {
        state.worldPath_ = start;
    }
    const std::string missing = missingStartFile(state.worldPath_);
    if (!missing.empty()) {
        std::string text = "The game data is incomplete: \"" + missing + "\" was not found in the data folders";
        for (std::size_t i = 0; i < searched.size(); ++i) {
            text += (i == 0 ? " \"" : ", \"") + searched[i] + "\"";
        }
        text += ".";
        Talvek::Log::Error("%s", text.c_str());
        Talvek::OS::Instance().ShowMessageBox(text, "An error occurred.");
        return GAME_DATA_MISSING;
    }

    game.Start(&state);
    return QuillmoorGame::Instance().StartupResult();
}

void EditorMain() {}

}
