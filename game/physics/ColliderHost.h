// Where the collider components of an entity hang their shapes: the body of the entity's
// "KinematicBody" component, made in the awake pass that runs before every init pass.
// Update thread (component hooks).
#pragma once

#include "engine/world/EntityHandle.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

class ColliderHost {
public:
    // Fills host with the entity's kinematic-body component and returns true when it has a
    // body; otherwise logs one line naming the entity and the asking component and returns false.
    static bool Find(const Talvek::EntityHandle& entity, const char* component, KinematicBodyHandle& host);
};

}  // namespace Quillmoor
