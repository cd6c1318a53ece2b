#include "game/framework/SaveGameSystem.h"

#include <cstdio>

#include "engine/foundation/core/Log.h"
#include "game/framework/UserSettings.h"

namespace Quillmoor {

namespace {

constexpr const char* SAVE_FILE = "/GameData.bin";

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
    if (size == 0) {
        Talvek::Log::Warning("%s: the file is empty; there is no saved game to continue", path.c_str());
    }
    record = SaveRecord::Read(bytes.data(), size);
    if (recordCheck_ != nullptr) {
        recordCheck_(path, record);
    }
    return true;
}

std::string SaveGameSystem::SavedName() {
    SaveRecord record;
    return readFile_(SavePath(), record) ? record.name : std::string();
}

}  // namespace Quillmoor
