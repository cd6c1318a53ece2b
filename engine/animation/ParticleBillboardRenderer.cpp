#include "engine/animation/ParticleBillboardRenderer.h"

#include <cmath>
#include <vector>

#include "engine/foundation/math/Angle.h"
#include "engine/graphics/render/Camera.h"

namespace Talvek {

namespace {
// The quads of one render, kept between calls so its capacity is reused (update thread only).
std::vector<PositionUVColorVertex> scratch;

const Vector2 CORNER_UV[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
}  // namespace

bool ParticleBillboardRenderer::Init(unsigned count) {
    std::vector<unsigned> indices;
    indices.reserve(std::size_t{count} * SLOT_INDICES);
    for (unsigned k = 0; k < count; ++k) {
        // Bottom-left, bottom-right, top-right and top-right, top-left, bottom-left.
        for (unsigned corner : {0u, 1u, 2u, 2u, 3u, 0u}) {
            indices.push_back(4 * k + corner);
        }
    }
    buffers_.Create(graphics_, count * SLOT_VERTEX_BYTES, indices);
    return true;
}

void ParticleBillboardRenderer::Deinit() { buffers_.Destroy(); }

void ParticleBillboardRenderer::BuildQuads(const ParticleSystem::Particles& particles, const Vector3& right,
                                           const Vector3& up, std::vector<PositionUVColorVertex>& out) {
    for (uint32_t i = particles.firstLive; i != ParticleSystem::None; i = particles.nextLive[i]) {
        const float angle = Degree(particles.rotations[i].z).Radians();
        const float s = std::sin(angle), c = std::cos(angle);
        const Vector3 r = right * c - up * s;
        const Vector3 u = right * s + up * c;
        const Vector3 halfWidth = r * (particles.scales[i].x * 0.5f);
        const Vector3 halfHeight = u * (particles.scales[i].y * 0.5f);
        const Vector3& p = particles.positions[i];
        const uint32_t colour = ParticleBuffers::PackColour(particles.colors[i]);
        const Vector3 corners[4] = {p - halfWidth - halfHeight, p + halfWidth - halfHeight, p + halfWidth + halfHeight,
                                    p - halfWidth + halfHeight};
        for (int k = 0; k < 4; ++k) {
            PositionUVColorVertex vertex;
            vertex.position = corners[k];
            vertex.uv = CORNER_UV[k];
            vertex.colour = colour;
            out.push_back(vertex);
        }
    }
}

void ParticleBillboardRenderer::Render(ParticleSystem::Particles& particles, RenderQueue& queue,
                                       const Matrix& transform, bool local) {
    if (!buffers_.Ready() || !ParticleBuffers::MaterialReady(material_)) {
        return;
    }
    const Talvek::Camera* camera = ParticleBuffers::FacingCamera(camera_, queue);
    if (camera == nullptr) {
        return;
    }
    const Matrix& view = camera->View();
    Vector3 right(view[0][0], view[0][1], view[0][2]);
    Vector3 up(view[1][0], view[1][1], view[1][2]);
    if (local) {
        const Matrix inverse = transform.AffineInversed();
        inverse.TransformVector(right);
        inverse.TransformVector(up);
    }
    right.Normalize();
    up.Normalize();

    scratch.clear();
    BuildQuads(particles, right, up, scratch);
    if (scratch.empty()) {
        return;
    }
    const unsigned indexCount = static_cast<unsigned>(scratch.size()) / 4 * SLOT_INDICES;
    buffers_.Queue(queue, scratch, indexCount, local, transform, material_, renderLayer_);
}

}  // namespace Talvek
