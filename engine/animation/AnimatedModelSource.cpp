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
    const auto* source = dynamic_cast<const AnimatedModelSource*>(world->SystemByType(ComponentTypeId::Model));
    if (source == nullptr) {
        return false;
    }
    out = source->AnimatedComponentAt(component);
    return true;
}

}  // namespace Talvek
