// How the emitter and renderer components hook their objects into the particle system of
// their entity: at wake they write a creation delegate into the particle-system component's
// InitEmitter or InitRenderer column, which that component runs when it initialises. The
// delegate's record {system, component} lives in the current frame allocator, which keeps it
// past the init pass of the same entity. Only the last delegate written is run, so of two
// emitter (or renderer) components on one entity the one awoken last is created.
// Threads: wherever the world runs its awake and init passes.
#pragma once

#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class ParticleWiring {
public:
    enum class Slot { Emitter, Renderer };

    // The creation record handed to the delegate's function.
    struct Record {
        EntitySystem* system;
        unsigned* component;
    };
    using CreateFunction = void (*)(void* record, void* unused);

    // Writes {record, create} into the slot of the entity's particle-system component. False
    // (logged, naming what and the entity) when the entity has no particle-system component
    // or the frame allocator refuses the record: the component is then ignored.
    [[nodiscard]] static bool Hook(EntitySystem& system, unsigned* component, Slot slot, CreateFunction create,
                                   const char* what);
    // The particle system of the record's entity, or null (logged with what) when it has none.
    static ParticleSystem* Target(const Record& record, const char* what);
    // The particle-system component of the record's entity, or an empty handle.
    static ParticleSystemHandle Component(const Record& record);
};

}  // namespace Talvek
