/*
 * Ends the game when the player confirms the quit question. The confirmation base supplies the
 * question itself; this class adds only the entity names and the exit request.
 */
#include "game/ui/UISureQuitFamilyControllerSystem.h"

#include "engine/app/Game.h"
#include "engine/world/GameFactory.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UISureQuitFamilyControllerSystem::Id, &UISureQuitFamilyControllerSystem::Create);
}  // namespace

Talvek::EntitySystem* UISureQuitFamilyControllerSystem::Create() { return new UISureQuitFamilyControllerSystem; }

void UISureQuitFamilyControllerSystem::confirm_(unsigned) { Talvek::Game::Instance().Exit(); }

}  // namespace Quillmoor
