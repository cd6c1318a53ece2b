/*
 * Registers a component system that, when one of its components is triggered, calls
 * SwampQueenCameraSystem::Activate with its own world and true, whichever component it was.
 */
#include "game/enemies/ActivateSwampQueenCameraSystem.h"

#include "game/enemies/SwampQueenCameraSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(ActivateSwampQueenCameraSystem::Id, &ActivateSwampQueenCameraSystem::Create);
}  // namespace

Talvek::EntitySystem* ActivateSwampQueenCameraSystem::Create() { return new ActivateSwampQueenCameraSystem; }

void ActivateSwampQueenCameraSystem::TriggerComponent(unsigned*) { SwampQueenCameraSystem::Activate(World(), true); }

}  // namespace Quillmoor
