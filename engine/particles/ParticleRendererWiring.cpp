/*
 * Connects renderer components to services found through the world's factory and carries a
 * material change over to the main thread. Each lookup asks for the factory first and then the
 * service, and copes with either being null. A change travels as a Change record:
 * QueueMaterialChange fills it, the sync point's deferred call refers to a copy in frame memory,
 * and runChange_ tests the component and the file only when it runs, then passes the loaded
 * material to the record's Apply.
 */
#include "engine/particles/ParticleRendererWiring.h"

#include <new>

#include "engine/particles/ParticleWiring.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/resources/MaterialCache.h"

namespace Talvek {

ParticleRendererWiring::MaterialHandle ParticleRendererWiring::Load(const EntitySystem& system,
                                                                     const FixedString& file) {
    const GameFactory* factory = FactoryOf(system.World());
    MaterialCache* cache = factory != nullptr ? factory->MaterialCache() : nullptr;
    if (cache == nullptr) {
        Log::Warning("particle renderer: material \"%s\" asked for without a material cache", file.CStr());
        return MaterialHandle();
    }
    return cache->Load(file.Str());
}

void ParticleRendererWiring::hook_(EntitySystem& system, unsigned* component, void (*create)(void*, void*),
                                   const char* what) {
    (void)ParticleWiring::Hook(system, component, ParticleWiring::Slot::Renderer, create, what);   // logged
}

Camera* ParticleRendererWiring::MainCamera() {
    const CameraHandle main = CameraSystem::MainCamera();
    return main.Exists() ? main.GraphicsCamera() : nullptr;
}

GraphicsSystem* ParticleRendererWiring::Graphics(const EntitySystem& system) {
    const GameFactory* factory = FactoryOf(system.World());
    return factory != nullptr ? factory->GraphicsSystem() : nullptr;
}

// The renderer pointer is only compared, never dereferenced, so a column value whose object has
// been deleted can be passed in. The activity test comes before the entity lookup, so an inactive
// index never reaches ComponentEntity.
bool ParticleRendererWiring::Live(const EntitySystem& system, unsigned index, const ParticleRenderer* renderer) {
    if (renderer == nullptr || !system.IsActive(index)) {
        return false;
    }
    const ParticleSystemHandle target =
        system.ComponentEntity(index).Get<ParticleSystemHandle>();
    const ParticleSystem* particles = target.Exists() ? target.GraphicsParticleSystem() : nullptr;
    return particles != nullptr && particles->Renderer() == renderer;
}

void ParticleRendererWiring::QueueMaterialChange(EntitySystem& system, unsigned* component, const FixedString& file,
                                                 Apply apply) {
    const GameFactory* factory = FactoryOf(system.World());
    SyncPoint* sync = factory != nullptr ? factory->SyncPoint() : nullptr;
    Change change{&system, component, file, apply};
    if (sync == nullptr) {
        // The record on the stack is enough here, because runChange_ has finished with it before
        // this function returns.
        runChange_(&change, nullptr);
        return;
    }
    void* memory = sync->FrameAllocator().Allocate(sizeof(Change));
    if (memory == nullptr) {
        Log::Error("particle renderer: no frame memory to change the material to \"%s\": it is dropped", file.CStr());
        return;
    }
    // The deferred call runs after this function has returned, so it needs its own copy of the
    // record; the local one is gone by then.
    auto* queued = new (memory) Change(change);
    sync->AddDeferredCall(SyncPoint::Function(queued, &runChange_), nullptr, 0);
}

// Creates GPU objects, so it runs on the main thread.
void ParticleRendererWiring::runChange_(void* data, void*) {
    const Change& change = *static_cast<Change*>(data);
    // The index is read when the call runs, not when it was queued. If the system rewrote
    // *component from 7 to 4 in between, the material goes to column entry 4.
    const unsigned index = *change.component;
    if (!change.system->IsActive(index)) {
        return;
    }
    const std::string file = change.file.Str();
    if (!DataLocation::Exists(file)) {
        Log::Warning("particle renderer: material \"%s\" is not a file of the data: the material in use stays",
                     file.c_str());
        return;
    }
    const GameFactory* factory = FactoryOf(change.system->World());
    MaterialCache* cache = factory != nullptr ? factory->MaterialCache() : nullptr;
    if (cache == nullptr) {
        return;
    }
    change.apply(*change.system, index, cache->LoadImmediate(file));
}

}  // namespace Talvek
