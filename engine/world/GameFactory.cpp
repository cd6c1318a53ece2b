#include "engine/world/GameFactory.h"

#include "engine/world/ComponentTypes.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/MaterialCacheHook.h"
#include "engine/world/World.h"

namespace Talvek {

std::vector<std::string> GameFactory::nameTable_;
HashTable<std::string, unsigned> GameFactory::idTable_(COMPONENT_TYPE_NAME_BUCKETS);

Talvek::TextureCache* GameFactory::TextureCache() const { return MaterialCacheHook::Read(materialCache_).textures; }

Talvek::ShaderCache* GameFactory::ShaderCache() const { return MaterialCacheHook::Read(materialCache_).shaders; }

void GameFactory::RegisterUserSystems(unsigned count, const std::string* names,
                                      const HashTable<std::string, unsigned>& ids) {
    nameTable_.assign(ENGINE_SYSTEM_COUNT + count, std::string());
    for (unsigned i = 0; i < ENGINE_SYSTEM_COUNT; ++i) {
        nameTable_[i] = EngineSystemNames[i];
    }
    for (unsigned i = 0; i < count; ++i) {
        nameTable_[ENGINE_SYSTEM_COUNT + i] = names[i];
    }
    idTable_ = EngineComponentTypeTable;
    for (const auto& entry : ids) {
        if (auto* found = idTable_.Find(entry.key)) {
            found->value = entry.value;
        } else {
            idTable_.Insert(entry.key, entry.value);
        }
    }
}

const std::string& GameFactory::SystemName(unsigned id) {
    static const std::string none;
    return id < nameTable_.size() ? nameTable_[id] : none;
}

unsigned GameFactory::SystemId(const std::string& name) {
    const auto* entry = idTable_.Find(name);
    return entry != nullptr ? entry->value : 0xFFFFFFFFu;
}

void GameFactory::RegisterGraphicsSystems(Talvek::GraphicsSystem* graphics, Talvek::RenderQueue* queue,
                                          Talvek::MaterialCache* materials, Talvek::ModelCache* models) {
    graphicsSystem_ = graphics;
    renderQueue_ = queue;
    materialCache_ = materials;
    modelCache_ = models;
}

void GameFactory::RegisterThreadingSystems(Talvek::SyncPoint* syncPoint, Talvek::ThreadPool* threadPool) {
    syncPoint_ = syncPoint;
    threadPool_ = threadPool;
}

void GameFactory::CreateWorld(Talvek::World*& out) {
    out = new Talvek::World(WORLD_PHASES, SystemCount());
    out->Factory(this);
}

void GameFactory::DestroyWorld(Talvek::World*& world) {
    delete world;
    world = nullptr;
}

void GameFactory::CreateConceptBuilder(ConceptBuilder*& out) { out = new ConceptBuilder; }

void GameFactory::DestroyConceptBuilder(ConceptBuilder*& builder) {
    delete builder;
    builder = nullptr;
}

}  // namespace Talvek
