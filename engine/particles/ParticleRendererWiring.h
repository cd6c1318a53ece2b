// What the particle renderer components (billboard and trail) share beyond the wiring of
// ParticleWiring: the material load started at wake, the check that a component's renderer
// is still alive (the Renderer column is not cleared when the particle system deletes it),
// and the handle's material change, carried out on the main thread at the next handshake.
// Threads: Load and the liveness check where the world runs its hooks (and the update
// thread for the check); QueueMaterialChange on the update thread; its load on the main thread.
#pragma once

#include "engine/particles/ParticleBuffers.h"
#include "engine/particles/ParticleRenderer.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class ParticleRendererWiring {
public:
    using MaterialHandle = ParticleBuffers::MaterialHandle;
    // Writes the newly loaded material into the component's columns and live renderer.
    using Apply = void (*)(EntitySystem& system, unsigned index, const MaterialHandle& material);

    // The world's material cache's handle of the file, loading in the background; an empty
    // handle (logged) without a material cache.
    static MaterialHandle Load(const EntitySystem& system, const FixedString& file);
    // The main camera's Camera at this moment, or null.
    static Camera* MainCamera();
    // The graphics system of the system's world, or null.
    static GraphicsSystem* Graphics(const EntitySystem& system);
    // True when renderer is the one the component's particle system holds now.
    static bool Live(const EntitySystem& system, unsigned index, const ParticleRenderer* renderer);
    // A renderer component's wake: its Material column starts loading its MaterialFile, and
    // its creation function is hooked into the entity's particle system (System's columns
    // material_, materialFile_ and renderer_; System befriends this class).
    template <class System>
    static void Awake(System& system, unsigned* component, void (*create)(void*, void*), const char* what);
    // The Apply of System: the Material column, and the renderer while it is alive.
    template <class System>
    static void ApplyMaterial(EntitySystem& system, unsigned index, const MaterialHandle& material);

    // At the next handshake (at once without one): when the file exists and is not a folder,
    // loads it at once and hands it to apply; otherwise the material in use stays. A request
    // the frame allocator refuses is dropped (logged).
    static void QueueMaterialChange(EntitySystem& system, unsigned* component, const FixedString& file, Apply apply);

private:
    struct Change {
        EntitySystem* system;
        unsigned* component;
        FixedString file;
        Apply apply;
    };
    static void runChange_(void* change, void*);
    static void hook_(EntitySystem& system, unsigned* component, void (*create)(void*, void*), const char* what);
};

template <class System>
void ParticleRendererWiring::Awake(System& system, unsigned* component, void (*create)(void*, void*), const char* what) {
    system.material_[*component] = Load(system, system.materialFile_[*component]);
    hook_(system, component, create, what);
}

template <class System>
void ParticleRendererWiring::ApplyMaterial(EntitySystem& base, unsigned index, const MaterialHandle& material) {
    auto& system = static_cast<System&>(base);
    system.material_[index] = material;
    if (Live(system, index, system.renderer_[index])) {
        system.renderer_[index]->Material(material);
    }
}

}  // namespace Talvek
