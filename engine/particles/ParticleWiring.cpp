#include "engine/particles/ParticleWiring.h"

#include <new>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/render/ComponentLookup.h"

namespace Talvek {

bool ParticleWiring::Hook(EntitySystem& system, unsigned* component, Slot slot, CreateFunction create,
                          const char* what) {
    const EntityHandle entity = system.ComponentEntity(*component);
    ParticleSystemHandle target = entity.Get<ParticleSystemHandle>();
    if (!target.Exists()) {
        Log::Warning("%s of entity \"%s\" has no particle system: it is ignored", what, entity.Name().c_str());
        return false;
    }
    const GameFactory* factory = FactoryOf(system.World());
    SyncPoint* sync = factory != nullptr ? factory->SyncPoint() : nullptr;
    void* memory = sync != nullptr ? sync->FrameAllocator().Allocate(sizeof(Record)) : nullptr;
    if (memory == nullptr) {
        Log::Error("%s of entity \"%s\": no frame memory for its wiring: it is ignored", what, entity.Name().c_str());
        return false;
    }
    auto* record = new (memory) Record{&system, component};
    const ParticleSystemHandle::InitDelegate delegate(record, create);
    if (slot == Slot::Emitter) {
        target.InitEmitter(delegate);
    } else {
        target.InitRenderer(delegate);
    }
    return true;
}

ParticleSystemHandle ParticleWiring::Component(const Record& record) {
    return (record.system->ComponentEntity(*record.component)).Get<ParticleSystemHandle>();
}

ParticleSystem* ParticleWiring::Target(const Record& record, const char* what) {
    const ParticleSystemHandle target = Component(record);
    ParticleSystem* system = target.Exists() ? target.GraphicsParticleSystem() : nullptr;
    if (system == nullptr) {
        Log::Warning("%s of entity \"%s\" found no particle system to attach to",
                     what, record.system->ComponentEntity(*record.component).Name().c_str());
    }
    return system;
}

}  // namespace Talvek
