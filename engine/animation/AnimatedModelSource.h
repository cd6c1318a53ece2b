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
class World;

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
    // The last controller serial handed out: unchanged while no component's controller was
    // replaced, so a reader may skip comparing the serials of its rows one by one.
    virtual uint32_t ControllerSerials() const = 0;
};

// The entity's model component as animation sees it; false, with out left empty, when the
// entity has no model component or its world no model system.
bool FindAnimatedComponent(const EntityHandle& entity, AnimatedComponent& out);
// The world's model system as animation sees it; null without a world or a model system.
const AnimatedModelSource* FindAnimatedModelSource(const World* world);

}  // namespace Talvek
