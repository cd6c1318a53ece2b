/*
 * Picks a random point in a cylindrical shell for each new particle and, when tangent_ is set,
 * supplies the frame that turns with its position around the axis.
 */
#include "engine/particles/ParticleCylinderEmitter.h"

#include <cmath>

#include "engine/particles/ParticleEmitterFrames.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/foundation/math/Math.h"

namespace Talvek {

Matrix ParticleCylinderEmitter::LocalSpace(const Vector3& localPosition) {
    // Height is dropped because Outward with keepUp needs a horizontal direction.
    return tangent_ ? ParticleFrames::Outward(Vector3(localPosition.x, 0.0f, localPosition.z), true) : Matrix::Identity;
}

void ParticleCylinderEmitter::InitParticle(ParticleSystem::Particles& particles, unsigned index) {
    // Uniform in radius, not in area, so particles lie denser near the axis: with radii 0 to 1,
    // half fall within 0.5, a quarter of the disc.
    const float radius = ParticleRandom::Uniform(innerRadius_, outerRadius_);
    const float angle = ParticleRandom::Uniform(-Math::PI, Math::PI);
    const float height = ParticleRandom::Uniform(minHeight_, maxHeight_);
    particles.positions[index] = Vector3(radius * std::cos(angle), height, radius * std::sin(angle));
}

}  // namespace Talvek
