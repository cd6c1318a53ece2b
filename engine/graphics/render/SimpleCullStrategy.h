// The cull strategy the engine offers: an entity is visible when its bounding box, carried
// into world space by its transform, is not wholly outside one plane of the main camera's
// frustum. Without a main camera nothing is visible. Keeps no state between frames; runs on
// the update thread, testing the frustum the main camera received at the last handshake.
#pragma once

#include "engine/world/CullStrategy.h"

namespace Talvek {

class SimpleCullStrategy : public CullStrategy {
public:
    explicit SimpleCullStrategy(Talvek::World* world) : CullStrategy(world) {}

    // Adds the visible entities in ascending id order.
    void Cull() override;
};

}  // namespace Talvek
