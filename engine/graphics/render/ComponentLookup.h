// Finds the handle of another component on the same entity (the transform of a sprite, the
// UI-resize component of a button). Read-only on the world; any thread that owns it.
#pragma once

#include <type_traits>

#include "engine/foundation/core/Log.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"

namespace Talvek {

// Binds out to the entity's component of System's type when it has one. Otherwise out keeps
// its value, and when that is empty too the entity is logged: the owner (a "sprite") lacks
// what it needs (a "transform") and will be skipped.
template <class System, class Handle>
void BindComponent(Handle& out, const EntityHandle& entity, const char* owner, const char* needed) {
    const Handle found = entity.Get<Handle>();
    if (found.Exists()) {
        out = found;
    } else if (!out.Exists()) {
        Log::Warning("%s of entity \"%s\" has no %s: it is skipped", owner, entity.Name().c_str(), needed);
    }
}

// The factory of a system's world (its graphics system, render queue, caches, sync point),
// or null for a system outside a world or a world without one.
inline GameFactory* FactoryOf(const World* world) { return world != nullptr ? world->FactoryPtr() : nullptr; }

}  // namespace Talvek
