// Draws every live particle of its particle system as a ribbon along the particle's recent
// path: each slot owns a TrailRibbon of two trails, one per long edge, placed either side of
// the particle across its motion (or, with Tangent, across the emitter's outward direction)
// at half its X scale. The ribbons of one system are built on the update thread straight
// into the render queue's frame memory and drawn on the main thread with one indexed draw
// per material pass. A TrailLength change takes effect at the next Init, so the links
// and the buffers sized for them always agree. Owned by the particle system it draws.
// Threads: Init and Deinit where the particle system is initialised, resized and released;
// Update, OnSpawn, Render and the setters on the update thread.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/particles/ParticleBuffers.h"
#include "engine/particles/ParticleRenderer.h"
#include "engine/particles/TrailRibbon.h"

namespace Talvek {

class Camera;
class GraphicsSystem;

class ParticleTrailRenderer : public ParticleRenderer {
public:
    using MaterialHandle = ParticleBuffers::MaterialHandle;
    static constexpr unsigned LINK_VERTEX_BYTES = 2 * ParticleBuffers::VERTEX_BYTES;   // 48

    ParticleTrailRenderer() = default;
    // Frees the ribbons and buffers still held.
    ~ParticleTrailRenderer() override;

    // A ribbon of TrailLength links per edge for each of count slots, and their buffers
    // ((TrailLength + 1) x 48 bytes and (TrailLength - 1) x 6 indices a slot); always true.
    bool Init(unsigned count) override;
    void Deinit() override;
    // Collapses the slot's ribbon onto the new particle and keeps the placement it was born in.
    void OnSpawn(ParticleSystem::Particles& particles, unsigned index) override;
    // Ages every ribbon, live or not.
    void Update(float dt) override;
    // Queues the ribbons of the live particles; nothing while the material or its first
    // pass's program is loading, or without live particles.
    void Render(ParticleSystem::Particles& particles, RenderQueue& queue, const Matrix& transform,
                bool local) override;

    // Sets each live particle's new head points and writes its ribbon as it stands from out
    // on (room for 2 x TrailLength of the last Init x the live particles): per link, the
    // first edge's vertex (u = 0) then the second's (u = 1), v running with the length along
    // the edge. Returns the ribbons written.
    unsigned BuildRibbons(const ParticleSystem::Particles& particles, bool local, PositionUVColorVertex* out);
    // Vertices a ribbon takes: two per link.
    unsigned RibbonVertices() const { return 2 * builtLength_; }

    // Links per edge from the next Init on; 0 and 1 are ignored.
    void TrailLength(unsigned length);
    unsigned TrailLength() const { return trailLength_; }
    // Copied into every trail at once (their timers run on).
    void ConvergenceInterval(float seconds);
    float ConvergenceInterval() const { return convergenceInterval_; }
    void Tangent(bool tangent) { tangent_ = tangent; }
    bool Tangent() const { return tangent_; }
    uint8_t RenderLayer() const { return renderLayer_; }
    void RenderLayer(uint8_t layer) { renderLayer_ = layer; }
    void Material(const MaterialHandle& material) { material_ = material; }
    const MaterialHandle& Material() const { return material_; }
    void Camera(Talvek::Camera* camera) { camera_ = camera; }
    void GraphicsSystem(Talvek::GraphicsSystem* graphics) { graphics_ = graphics; }
    void ParticleSystem(Talvek::ParticleSystem* system) { particleSystem_ = system; }

    // The ribbon of a slot below the capacity of the last Init.
    const TrailRibbon& Ribbon(unsigned slot) const { return ribbons_[slot]; }
    unsigned RibbonCount() const { return ribbonCount_; }
    const ParticleBuffers& Buffers() const { return buffers_; }

private:
    void resetConvergence_();
    // inverse: of the particle system's world matrix, for world-space positions with Tangent.
    Vector3 widthDirection_(const Vector3& position, const Vector3& motion, float rotation, bool local,
                            const Matrix& inverse) const;

    ParticleBuffers buffers_;
    Talvek::GraphicsSystem* graphics_ = nullptr;
    MaterialHandle material_;
    Talvek::Camera* camera_ = nullptr;   // kept for callers; the ribbons face no camera
    Talvek::ParticleSystem* particleSystem_ = nullptr;
    unsigned trailLength_ = 5;
    unsigned builtLength_ = 5;   // the links per edge of the last Init
    float convergenceInterval_ = 0.1f;
    bool tangent_ = false;
    std::unique_ptr<TrailRibbon[]> ribbons_;
    unsigned ribbonCount_ = 0;
    uint8_t renderLayer_ = 1;
};

}  // namespace Talvek
