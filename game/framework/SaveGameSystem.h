// The save game as every room sees it: "GameData.bin" in the per-user folder, holding one
// SaveRecord, and the component that writes it. The file part lives here; the app's
// GameDataSystem (component type "GameData") derives from it and adds what the record is made
// from and applied to (the player and the heads-up bar). Each file operation opens and closes
// the file inside the call.
// Threads: the update thread (component init at the frame handshake while it waits).
#pragma once

#include <string>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/SaveRecord.h"

namespace Quillmoor {

class SaveGameSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::GameData;

    unsigned SystemId() const override { return Id; }

    // The save file "<per-user folder>/GameData.bin"; empty without a per-user folder.
    static std::string SavePath();
    // The name in the save file, or empty when there is none (or no per-user folder) or when it
    // is not a level of the game's level list (logged).
    static std::string SavedName();

    // Whether a name is a level of the game's list; the app's save system installs the check
    // when it is created. Until then every saved name passes.
    using LevelCheck = bool (*)(const std::string& name);
    static void SetLevelCheck(LevelCheck check);

    // Writes the save file with the player's maximums (−1 for a stat without player or
    // component) and the name cut to 255 characters. False (logged) when it could not be
    // written; the old file is then kept.
    [[nodiscard]] virtual bool SaveGame(const std::string& name) = 0;

protected:
    // The record as the save file holds it, with a saved level not in the level list dropped
    // and a maximum that is not finite logged; false when it cannot be opened.
    static bool readFile_(const std::string& path, SaveRecord& record);
};

}  // namespace Quillmoor
