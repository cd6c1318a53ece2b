// Places new particles on a cylindrical shell around the particle system's Y axis, between
// InnerRadius and OuterRadius from the axis and between MinHeight and MaxHeight along it.
// With Tangent set, a particle's velocity is read in its frame about the axis (X around it,
// Y along it, Z outward). Owned by the particle system it is attached to. Threads: the
// update thread (the setters take effect at the next spawn or step).
#pragma once

#include "engine/particles/ParticleEmitter.h"

namespace Talvek {

class ParticleCylinderEmitter : public ParticleEmitter {
public:
    ParticleCylinderEmitter() = default;
    ParticleCylinderEmitter(const ParticleCylinderEmitter&) = default;
    ParticleCylinderEmitter& operator=(const ParticleCylinderEmitter&) = default;
    ~ParticleCylinderEmitter() override = default;

    // The frame about the axis when Tangent is set (the identity on the axis, where it has no
    // direction); otherwise the identity.
    Matrix LocalSpace(const Vector3& localPosition) override;
    // A radius, an angle and a height, each uniform in its range.
    void InitParticle(ParticleSystem::Particles& particles, unsigned index) override;

    float InnerRadius() const { return innerRadius_; }
    void InnerRadius(float radius) { innerRadius_ = radius; }
    float OuterRadius() const { return outerRadius_; }
    void OuterRadius(float radius) { outerRadius_ = radius; }
    float MinHeight() const { return minHeight_; }
    void MinHeight(float height) { minHeight_ = height; }
    float MaxHeight() const { return maxHeight_; }
    void MaxHeight(float height) { maxHeight_ = height; }
    bool Tangent() const { return tangent_; }
    void Tangent(bool tangent) { tangent_ = tangent; }

private:
    float innerRadius_ = 0.0f;
    float outerRadius_ = 1.0f;
    float minHeight_ = -1.0f;
    float maxHeight_ = 1.0f;
    bool tangent_ = true;
};

}  // namespace Talvek
