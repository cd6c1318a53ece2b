// The placement half of a particle effect: where a new particle of a ParticleSystem is born,
// and the frame in which its key-framed velocity is read while it lives. The sphere and the
// cylinder shapes derive from it. An emitter is owned by the one particle system it is
// attached to, which deletes it through this base in ParticleSystem::Deinit.
// Threads: called only from the particle system's Emit and Update (and the trail renderer's
// Render), all on the update thread.
#pragma once

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"

namespace Talvek {

class ParticleEmitter {
public:
    ParticleEmitter() = default;
    ParticleEmitter(const ParticleEmitter&) = default;
    ParticleEmitter& operator=(const ParticleEmitter&) = default;
    virtual ~ParticleEmitter() = default;

    // The frame in which the velocity of a particle at this position (in the system's local
    // space) acts; the identity lets the velocity act directly in the space of the positions.
    virtual Matrix LocalSpace(const Vector3& localPosition) = 0;
    // Writes positions[index] of a particle just spawned, in the system's local space.
    virtual void InitParticle(ParticleSystem::Particles& particles, unsigned index) = 0;
};

}  // namespace Talvek
