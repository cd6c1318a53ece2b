// Places new particles on a spherical shell around the particle system's origin, between
// InnerRadius and OuterRadius. With Tangent set, a particle's velocity is read in its radial
// frame (X around the vertical axis, Y along the second tangent, Z outward). Owned by the
// particle system it is attached to. Threads: the update thread (the setters take effect at
// the next spawn or step).
#pragma once

#include "engine/particles/ParticleEmitter.h"

namespace Talvek {

class ParticleSphereEmitter : public ParticleEmitter {
public:
    ParticleSphereEmitter() = default;
    ParticleSphereEmitter(const ParticleSphereEmitter&) = default;
    ParticleSphereEmitter& operator=(const ParticleSphereEmitter&) = default;
    ~ParticleSphereEmitter() override = default;

    // The radial frame when Tangent is set (the identity at the centre and on the Y axis,
    // where it has no direction); otherwise the identity.
    Matrix LocalSpace(const Vector3& localPosition) override;
    // A direction of uniform pitch and yaw, at a distance uniform between the radii.
    void InitParticle(ParticleSystem::Particles& particles, unsigned index) override;

    float InnerRadius() const { return innerRadius_; }
    void InnerRadius(float radius) { innerRadius_ = radius; }
    float OuterRadius() const { return outerRadius_; }
    void OuterRadius(float radius) { outerRadius_ = radius; }
    bool Tangent() const { return tangent_; }
    void Tangent(bool tangent) { tangent_ = tangent; }

private:
    float innerRadius_ = 0.0f;
    float outerRadius_ = 1.0f;
    bool tangent_ = false;
};

}  // namespace Talvek
