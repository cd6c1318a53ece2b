#include "engine/particles/ParticleSphereEmitter.h"

#include "engine/particles/ParticleEmitterFrames.h"
#include "engine/foundation/math/Angle.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/foundation/math/Math.h"

namespace Talvek {

Matrix ParticleSphereEmitter::LocalSpace(const Vector3& localPosition) {
    return tangent_ ? ParticleFrames::Outward(localPosition, false) : Matrix::Identity;
}

// Pitch and yaw are uniform, so directions crowd toward the poles; the distance is uniform
// in length, not in volume.
void ParticleSphereEmitter::InitParticle(ParticleSystem::Particles& particles, unsigned index) {
    const float pitch = ParticleRandom::Uniform(-90.0f, 90.0f);
    const float yaw = ParticleRandom::Uniform(-180.0f, 180.0f);
    const Vector3 direction = Matrix::RotationEuler(Degree(pitch), Degree(yaw), Degree(0.0f)).Forward();
    const float radius = ParticleRandom::Uniform(innerRadius_, outerRadius_);
    particles.positions[index] = direction * radius;
}

}  // namespace Talvek
