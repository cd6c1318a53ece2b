#include "game/enemies/SpawnerSystem.h"

#include "engine/world/GameFactory.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar spawnerRegistrar(SpawnerSystem::Id, &SpawnerSystem::Create);
}  // namespace

Talvek::EntitySystem* SpawnerSystem::Create() { return new SpawnerSystem; }

bool SpawnerSystem::Init() {
    RegisterColumn<nullptr>(queue_);
    return PostInit();
}

}  // namespace Quillmoor
