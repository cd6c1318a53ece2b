// Finds the handle of another component on the same entity (the transform of a sprite, the
// UI-resize component of a button). Read-only on the world; any thread that owns it.
#pragma once

#include "engine/world/EntityHandle.h"
#include "engine/world/World.h"

namespace Talvek {

// The handle of the entity's component of System's type; an empty handle when the entity
// has none or its world has no such system.
template <class System, class Handle>
Handle FindComponent(const EntityHandle& entity) {
    World* world = entity.GetWorld();
    if (world == nullptr) {
        return Handle();
    }
    auto* system = static_cast<System*>(world->SystemByType(System::Id));
    unsigned* component = entity.ComponentHandle(System::Id);
    if (system == nullptr || component == nullptr) {
        return Handle();
    }
    return Handle(system, component);
}

}  // namespace Talvek
