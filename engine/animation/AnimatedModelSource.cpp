#include "engine/animation/AnimatedModelSource.h"

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/World.h"

namespace Talvek {

bool FindAnimatedComponent(const EntityHandle& entity, AnimatedComponent& out) {
    out = AnimatedComponent();
    const unsigned* component = entity.ComponentHandle(ComponentTypeId::Model);
    World* world = entity.GetWorld();
    if (component == nullptr || world == nullptr) {
        return false;
    }
    const AnimatedModelSource* source = FindAnimatedModelSource(world);
    if (source == nullptr) {
        return false;
    }
    out = source->AnimatedComponentAt(component);
    return true;
}

const AnimatedModelSource* FindAnimatedModelSource(const World* world) {
    return world != nullptr ? dynamic_cast<const AnimatedModelSource*>(world->SystemByType(ComponentTypeId::Model))
                            : nullptr;
}

}  // namespace Talvek
