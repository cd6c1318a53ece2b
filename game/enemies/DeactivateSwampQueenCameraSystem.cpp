/*
 * Turns a trigger on this component into a call that deactivates the swamp-queen camera; it keeps
 * no state, so the component index is ignored.
 */
#include "game/enemies/DeactivateSwampQueenCameraSystem.h"

#include "game/enemies/SwampQueenCameraSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(DeactivateSwampQueenCameraSystem::Id, &DeactivateSwampQueenCameraSystem::Create);
}  // namespace

Talvek::EntitySystem* DeactivateSwampQueenCameraSystem::Create() { return new DeactivateSwampQueenCameraSystem; }

void DeactivateSwampQueenCameraSystem::TriggerComponent(unsigned*) { SwampQueenCameraSystem::Activate(World(), false); }

}  // namespace Quillmoor
