#include "game/level/DiscSwitchSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar discSwitchRegistrar(DiscSwitchSystem::Id, &DiscSwitchSystem::Create);
}  // namespace

Talvek::EntitySystem* DiscSwitchSystem::Create() { return new DiscSwitchSystem; }

// Nothing turns yet: the answer is what a script waits for.
float DiscSwitchHandle::HitRing(int ring) const {
    (void)ring;
    return DiscSwitchSystem::RingTurnTime;
}

}  // namespace Quillmoor
