#include "game/framework/SaveGameSystem.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/foundation/core/Log.h"
#include "game/framework/UserSettings.h"

namespace Quillmoor {

namespace {

constexpr const char* SAVE_FILE = "/GameData.bin";

std::atomic<SaveGameSystem::LevelCheck> levelCheck{nullptr};

// What of a read record cannot be used is said once, with the file: a saved maximum that is
// not a finite number, and a saved level the game does not have (a cut or damaged file names
// "Data/Wor"), which is dropped so that nothing offers to continue it.
void checkRecord(const std::string& path, SaveRecord& record) {
    for (const auto& [stat, what] : {std::pair{record.maxHealth, "health"}, std::pair{record.maxMana, "mana"}}) {
        if (!std::isfinite(stat)) {
            Talvek::Log::Warning("%s: the saved maximum %s is not a finite number; it is ignored", path.c_str(), what);
        }
    }
    const SaveGameSystem::LevelCheck isLevel = levelCheck.load();
    if (!record.name.empty() && isLevel != nullptr && !isLevel(record.name)) {
        Talvek::Log::Warning("%s: the saved level \"%s\" is not a level of the game; it is ignored", path.c_str(),
                             record.name.c_str());
        record.name.clear();
    }
}

}  // namespace

std::string SaveGameSystem::SavePath() {
    const std::string folder = UserFolder();
    return folder.empty() ? std::string() : folder + SAVE_FILE;
}

bool SaveGameSystem::readFile_(const std::string& path, SaveRecord& record) {
    if (path.empty()) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    SaveRecord::Bytes bytes{};
    const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    record = SaveRecord::Read(bytes.data(), size);
    checkRecord(path, record);
    return true;
}

void SaveGameSystem::SetLevelCheck(LevelCheck check) { levelCheck.store(check); }

std::string SaveGameSystem::SavedName() {
    SaveRecord record;
    return readFile_(SavePath(), record) ? record.name : std::string();
}

}  // namespace Quillmoor
