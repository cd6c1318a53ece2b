// The drawing half of a particle effect: turns the live particles of a ParticleSystem into
// render objects of the render queue. The billboard and trail renderers derive from it. A
// renderer is owned by the one particle system it is attached to, which deletes it through
// this base in ParticleSystem::Deinit.
// Threads: Init and Deinit run where the particle system is initialised, resized and
// released (the main thread at the handshake, or while a world loads); OnSpawn, OnDespawn,
// Update and Render on the update thread.
#pragma once

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Matrix.h"

namespace Talvek {

class RenderQueue;

class ParticleRenderer {
public:
    ParticleRenderer() = default;
    ParticleRenderer(const ParticleRenderer&) = default;
    ParticleRenderer& operator=(const ParticleRenderer&) = default;
    virtual ~ParticleRenderer() = default;

    // Makes what drawing needs for count particle slots; the particle system ignores the result.
    virtual bool Init(unsigned count) = 0;
    // Releases what Init made, while the old particle arrays still exist.
    virtual void Deinit() = 0;
    // The particle in slot index was just spawned (its arrays are set).
    virtual void OnSpawn(ParticleSystem::Particles& particles, unsigned index) {
        (void)particles;
        (void)index;
    }
    // The particle in slot index expires; its data is still valid (its age equals its lifetime).
    virtual void OnDespawn(ParticleSystem::Particles& particles, unsigned index) {
        (void)particles;
        (void)index;
    }
    // Called first in every particle-system update, before spawning and moving.
    virtual void Update(float dt) { (void)dt; }
    // Queues this frame's drawing of the live particles; transform is the system's world
    // matrix, local tells whether the positions are in its local space rather than the world's.
    virtual void Render(ParticleSystem::Particles& particles, RenderQueue& queue, const Matrix& transform,
                        bool local) = 0;
};

}  // namespace Talvek
