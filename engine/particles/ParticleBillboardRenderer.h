// Draws every live particle of its particle system as one textured quad facing a camera,
// turned in the camera's plane by the particle's Z rotation, sized by its X and Y scale and
// tinted by its colour (premultiplied). The quads of one system are built on the update
// thread straight into the render queue's frame memory and drawn on the main thread with
// one indexed draw per material pass. Owned by the particle system it is attached to.
// Threads: Init and Deinit where the particle system is initialised, resized and released;
// Render and the setters on the update thread.
#pragma once

#include <cstdint>

#include "engine/particles/ParticleBuffers.h"
#include "engine/particles/ParticleRenderer.h"

namespace Talvek {

class Camera;
class GraphicsSystem;

class ParticleBillboardRenderer : public ParticleRenderer {
public:
    using MaterialHandle = ParticleBuffers::MaterialHandle;
    static constexpr unsigned SLOT_VERTEX_BYTES = 4 * ParticleBuffers::VERTEX_BYTES;   // 96
    static constexpr unsigned SLOT_INDICES = 6;

    ParticleBillboardRenderer() = default;
    ~ParticleBillboardRenderer() override { buffers_.Destroy(); }

    // Makes the buffers for count quads (none without a graphics system); always true.
    bool Init(unsigned count) override;
    void Deinit() override;
    // Queues the quads of the live particles; nothing while the material or its first pass's
    // program is loading, without a camera to face, or without live particles.
    void Render(ParticleSystem::Particles& particles, RenderQueue& queue, const Matrix& transform,
                bool local) override;

    // Writes the four corners of each live particle's quad (bottom-left, bottom-right,
    // top-right, top-left) in the plane of the normalised right and up directions, from out
    // on (room for 4 x the live particles); returns the vertices written.
    static unsigned BuildQuads(const ParticleSystem::Particles& particles, const Vector3& right, const Vector3& up,
                               PositionUVColorVertex* out);

    void GraphicsSystem(Talvek::GraphicsSystem* graphics) { graphics_ = graphics; }
    void Material(const MaterialHandle& material) { material_ = material; }
    const MaterialHandle& Material() const { return material_; }
    // The camera the quads face; a null or destroyed one gives way to the main camera.
    void Camera(Talvek::Camera* camera) { camera_ = camera; }
    Talvek::Camera* Camera() const { return camera_; }
    uint8_t RenderLayer() const { return renderLayer_; }
    void RenderLayer(uint8_t layer) { renderLayer_ = layer; }
    const ParticleBuffers& Buffers() const { return buffers_; }

private:
    ParticleBuffers buffers_;
    Talvek::GraphicsSystem* graphics_ = nullptr;
    MaterialHandle material_;
    Talvek::Camera* camera_ = nullptr;
    uint8_t renderLayer_ = 1;
};

}  // namespace Talvek
