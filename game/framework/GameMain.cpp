#include "game/framework/GameMain.h"

#include <string>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/app/Game.h"
#include "engine/foundation/os/OS.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/GameFactory.h"
#include "game/framework/QuillmoorGame.h"
#include "game/framework/StateGame.h"

namespace {

// The per-user folder "<documents>/Carvello/Quillmoor", each missing level created (a
// failure to create is left to the settings save, which then writes nothing).
std::string makeUserFolder() {
    const Talvek::OS& os = Talvek::OS::Instance();
    std::string folder = os.GetSpecialFolderPath(Talvek::OSBase<Talvek::OS>::Documents);
    // A fresh account may have no documents folder yet: it is made first.
    if (!folder.empty() && !os.DirectoryExists(folder)) {
        os.DirectoryCreate(folder);
    }
    for (const char* level : {"/Carvello", "/Quillmoor"}) {
        folder += level;
        if (!os.DirectoryExists(folder)) {
            os.DirectoryCreate(folder);
        }
    }
    return folder;
}

}  // namespace

extern "C" {

void GameMain() {
    Talvek::Game& game = Talvek::Game::Instance();
    Talvek::GameFactory::RegisterUserSystems(Talvek::GAME_SYSTEM_COUNT, Talvek::ComponentTypeNames,
                                             Talvek::ComponentTypeNameTable);
    Talvek::DataLocation::AddLocation("Default");
    game.AddListener(QuillmoorGame::InstancePtr());
    game.GameTitle("Quillmoor - The Ol'veth Greyfell");
    game.Icon(103);

    const std::string folder = makeUserFolder();
    Quillmoor::SettingsFilePath = folder + "/Settings.yml";
    Talvek::DataLocation::AddLocation(folder);
    game.LoadSettings(Talvek::DataLocation("Settings.yml"));
    game.SaveSettings(Quillmoor::SettingsFilePath);

    game.Start(Quillmoor::StateGame::InstancePtr());
}

void EditorMain() {}

}
