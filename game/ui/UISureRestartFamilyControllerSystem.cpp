/*
 * Restarts the level by switching to the world path already held in the game state. No component
 * data is involved, so confirmation ignores its index and Restart is static and callable without
 * an instance.
 */
#include "game/ui/UISureRestartFamilyControllerSystem.h"

#include "game/app/StateGame.h"
#include "game/ui/ScreenFamily.h"
#include "engine/world/GameFactory.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UISureRestartFamilyControllerSystem::Id, &UISureRestartFamilyControllerSystem::Create);
}  // namespace

Talvek::EntitySystem* UISureRestartFamilyControllerSystem::Create() { return new UISureRestartFamilyControllerSystem; }

void UISureRestartFamilyControllerSystem::confirm_(unsigned) { Restart(); }

void UISureRestartFamilyControllerSystem::Restart() { ScreenFamily::SwitchWorld(StateGame::Instance().worldPath_); }

}  // namespace Quillmoor
