#include "game/level/MovingPlatformSystem.h"

namespace Quillmoor {

const bool MovingPlatformSystem::defaultAlive_ = true;

namespace {
const Talvek::SystemRegistrar movingPlatformRegistrar(MovingPlatformSystem::Id, &MovingPlatformSystem::Create);
}  // namespace

const bool MovingPlatformSystem::attributesRegistered_ = [] {
    RegisterAttribute<MovingPlatformSystem, unsigned, &MovingPlatformSystem::alive_, &defaultAlive_>("Alive");
    return true;
}();

Talvek::EntitySystem* MovingPlatformSystem::Create() { return new MovingPlatformSystem; }

bool MovingPlatformSystem::Init() {
    RegisterColumn<&defaultAlive_>(alive_);
    return PostInit();
}

}  // namespace Quillmoor
