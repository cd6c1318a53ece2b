/*
 * Carries out a confirmed new game: it saves, records the level as the current world, tells the
 * opener and closes the question. The opener must set the level name and delegate for the
 * component beforehand, since confirmation reads both from its columns.
 */
#include "game/ui/UISureNewFamilyControllerSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/world/GameFactory.h"
#include "game/app/GameDataSystem.h"
#include "game/app/StateGame.h"
#include "game/ui/ScreenFamily.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UISureNewFamilyControllerSystem::Id, &UISureNewFamilyControllerSystem::Create);

// The GameData component of the world's "GameData" entity, with its system.
struct SaveGame {
    // The member names and the two-argument constructor follow the handle shape that
    // ScreenFamily::Member is given as its template argument.
    GameDataSystem* system = nullptr;
    unsigned* component = nullptr;
    using SystemType = GameDataSystem;
    SaveGame() = default;
    SaveGame(GameDataSystem* s, unsigned* c) : system(s), component(c) {}
    bool Exists() const { return system != nullptr; }
};
}  // namespace

Talvek::EntitySystem* UISureNewFamilyControllerSystem::Create() { return new UISureNewFamilyControllerSystem; }

void UISureNewFamilyControllerSystem::declareColumns_() {
    RegisterColumn<nullptr>(levelName_);
    RegisterColumn<nullptr>(confirmDelegate_);
}

void UISureNewFamilyControllerSystem::confirm_(unsigned i) {
    const std::string level = levelName_[i].Str();
    SaveGame save = ScreenFamily::Member<SaveGame>(World(), "GameData");
    if (!save.Exists()) {
        Talvek::Log::Warning("New game: the world has no \"GameData\"; \"%s\" starts without a save", level.c_str());
    } else {
        // A failed write is logged by the save itself; the level starts all the same.
        (void)save.system->SaveGame(level);
    }
    // Set before the delegate runs, so a delegate that reads the game state already finds the new
    // level.
    StateGame::Instance().worldPath_ = level;
    // Called through a copy, so a delegate that registers another one does not replace the one
    // being run.
    const ConfirmDelegate confirm = confirmDelegate_[i];
    if (!confirm.Empty()) {
        Talvek::DelegateParameter parameter;
        confirm(parameter);
    }
    Show(i, false);
}

}  // namespace Quillmoor
