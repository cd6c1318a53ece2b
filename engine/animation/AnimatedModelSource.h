// How animation systems reach the animated model of an entity without knowing the system that
// loads and draws it: the model system implements this interface, and animation finds it as
// the world's system of the model component type. Read-only; the update thread (the thread
// that owns the world).
#pragma once

#include <cstdint>

namespace Talvek {

class AnimatedModel;
class AnimationController;
class EntityHandle;

// What an entity's model component offers animation.
struct AnimatedComponent {
    AnimationController* controller = nullptr;   // null for a model without skeletons
    uint32_t controllerSerial = 0;               // changes whenever the controller is replaced
    const AnimatedModel* model = nullptr;        // null while no model is loaded
};

class AnimatedModelSource {
public:
    virtual ~AnimatedModelSource() = default;

    // The state of the model component at the stable index pointer (valid, of this system).
    virtual AnimatedComponent AnimatedComponentAt(const unsigned* component) const = 0;
};

// The entity's model component as animation sees it; false, with out left empty, when the
// entity has no model component or its world no model system.
bool FindAnimatedComponent(const EntityHandle& entity, AnimatedComponent& out);

}  // namespace Talvek
