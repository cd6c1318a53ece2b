// The entity system of component type "GameData": the save game. Its one record (SaveRecord)
// lives in "GameData.bin" in the per-user folder: the player's maximum health and mana and the
// world file to continue from. Initialising a "GameData" component loads the file and raises
// the entity "Player" to the saved maximums; the script native "SaveGame" and the new-game
// screen write it. The system keeps no state between calls; the file is opened and closed
// inside each operation, and a save replaces it whole (old file or new, never a part).
// Threads: the update thread (component init at the frame handshake while it waits).
#pragma once

#include <string>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/SaveRecord.h"
#include "script/squirrel.h"

namespace Quillmoor {

class GameDataSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::GameData;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override { return PostInit(); }
    // Loads the save file (a missing one leaves the player as built).
    void InitComponent(unsigned* component) override;

    // The save file "<per-user folder>/GameData.bin"; empty without a per-user folder.
    static std::string SavePath();

    // Reads the record from path (the save file when empty) over the defaults and applies it to
    // "Player": a saved maximum above 0 becomes its maximum and current value; then the heads-up
    // bar's length factors follow. False when the file cannot be opened.
    bool LoadGame(const std::string& path);
    // Writes the save file with the player's maximums (−1 for a stat without player or
    // component) and the name cut to 255 characters. False (logged) when it could not be
    // written; the old file is then kept.
    [[nodiscard]] bool SaveGame(const std::string& name);
    // The name in the save file, or empty when there is none (or no per-user folder) or when it
    // is not a level of the game's level list (logged).
    static std::string SavedName();

    // Script native (name): saves through the "GameData" system of the script's world;
    // returns 1 after a written save, no result otherwise (another argument count, a name that
    // is not a string, no such system, a failed write).
    static SQInteger SaveGameNative(HSQUIRRELVM machine);

private:
    // The record as the save file holds it, with a saved level not in the level list dropped
    // and a maximum that is not finite logged; false when it cannot be opened.
    static bool readFile_(const std::string& path, SaveRecord& record);
};

}  // namespace Quillmoor
