// The save game as every room sees it: "GameData.bin" in the per-user folder, holding one
// SaveRecord, and the component that writes it. The file part lives here; the app's
// GameDataSystem (component type "GameData") derives from it and adds what the record is made
// from and applied to (the player and the heads-up bar). Each file operation opens and closes
// the file inside the call.
// Threads: the update thread (component init at the frame handshake while it waits).
#pragma once

#include <string>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/framework/SaveRecord.h"

namespace Quillmoor {

class SaveGameSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::GameData;

    unsigned SystemId() const override { return Id; }

    // The save file "<per-user folder>/GameData.bin"; empty without a per-user folder.
    static std::string SavePath();
    // The name in the save file, or empty when there is none (or no per-user folder) or when the
    // record check drops it (a name that is not a level of the game's level list, logged).
    static std::string SavedName();

    // What every record read from a save file is checked with (the app installs its check of
    // the level list and the maximums while the library loads); none checks nothing.
    using RecordCheck = void (*)(const std::string& path, SaveRecord& record);
    static void InstallRecordCheck(RecordCheck check) { recordCheck_ = check; }

    // Writes the save file with the player's maximums (−1 for a stat without player or
    // component) and the name cut to 255 characters. False (logged) when it could not be
    // written; the old file is then kept.
    [[nodiscard]] virtual bool SaveGame(const std::string& name) = 0;

protected:
    // The record as the save file holds it, passed through the record check; false when it
    // cannot be opened.
    static bool readFile_(const std::string& path, SaveRecord& record);

private:
    static inline RecordCheck recordCheck_ = nullptr;
};

}  // namespace Quillmoor
