#include "game/app/GameMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSystem.h"
#include "engine/foundation/os/OS.h"
#include "engine/world/GameFactory.h"
#include "game/app/GameDataSystem.h"
#include "game/app/QuillmoorGame.h"
#include "game/app/StateGame.h"
#include "game/framework/GameComponentTypes.h"

namespace {

using Talvek::DataLocation;

constexpr const char* SETTINGS_NAME = "Settings.yml";
constexpr const char* CONCEPT_INDEX = "Data/edb.yml";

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

// The shader files every screen draws with: the engine's default program, which stands in for
// any program not yet loaded, and the sprites' and texts' program. Without them the window
// stays black whatever the world holds.
constexpr const char* START_SHADERS[] = {
    "Shaders/Default.sdr.bin", "Shaders/Default.vs", "Shaders/Default.fs",
    "Shaders/UI.sdr.bin",      "Shaders/UI.vs",      "Shaders/UI.fs",
};

// Names for a message, each in quotes, joined by commas: "a", "b".
std::string quoted(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "\"" : ", \"") + names[i] + "\"";
    }
    return text;
}

// Reports a start that cannot go on as a message box (standard error when headless) and the log.
int refuseStart(const std::string& text) {
    Talvek::Log::Error("%s", text.c_str());
    Talvek::OS::Instance().ShowMessageBox(text, "An error occurred.");
    return GAME_DATA_MISSING;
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
    // One line and a failed exit when no window can be shown: never a game that runs unseen.
    if (const std::string problem = Talvek::OS::Instance().DisplayProblem(); !problem.empty()) {
        std::fprintf(stderr, "Quillmoor: %s\n", problem.c_str());
        return QuillmoorGame::WindowError;
    }
    Talvek::Game& game = Talvek::Game::Instance();
    Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                             Quillmoor::ComponentTypeNameTable);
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
    // A developer can start straight in a world (the game itself starts at the splash); a
    // world that is not there is the variable's fault, not the install's, and is named so.
    if (const char* start = std::getenv("QUILLMOOR_START_WORLD"); start != nullptr && *start != '\0') {
        if (!DataLocation::Exists(start)) {
            return refuseStart(std::string("QUILLMOOR_START_WORLD names the world \"") + start +
                               "\", which is not in the data folders " + quoted(searched) +
                               "; unset it to start at the splash.");
        }
        state.worldPath_ = start;
    }
    std::vector<std::string> startFiles = {CONCEPT_INDEX, state.worldPath_};
    startFiles.insert(startFiles.end(), std::begin(START_SHADERS), std::end(START_SHADERS));
    std::vector<std::string> missing;
    std::copy_if(startFiles.begin(), startFiles.end(), std::back_inserter(missing),
                 [](const std::string& path) { return !DataLocation::Exists(path); });
    if (!missing.empty()) {
        return refuseStart("The game data is incomplete: " + quoted(missing) +
                           (missing.size() == 1 ? " was" : " were") + " not found in the data folders " +
                           quoted(searched) + ".");
    }

    game.Start(&state);
    return QuillmoorGame::Instance().StartupResult();
}

void EditorMain() {}

}
