#include "engine/particles/ParticleBillboardRenderer.h"

#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/graphics/render/Camera.h"

namespace Talvek {

namespace {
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

unsigned ParticleBillboardRenderer::BuildQuads(const ParticleSystem::Particles& particles, const Vector3& right,
                                               const Vector3& up, PositionUVColorVertex* out) {
    PositionUVColorVertex* vertex = out;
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
        for (int k = 0; k < 4; ++k, ++vertex) {
            vertex->position = corners[k];
            vertex->uv = CORNER_UV[k];
            vertex->colour = colour;
        }
    }
    return static_cast<unsigned>(vertex - out);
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

    const unsigned live = ParticleBuffers::LiveCount(particles);
    if (live == 0) {
        return;
    }
    PositionUVColorVertex* vertices = buffers_.Reserve(queue, live * 4);
    if (vertices == nullptr) {
        return;
    }
    (void)BuildQuads(particles, right, up, vertices);   // 4 x live
    buffers_.Queue(queue, live * SLOT_INDICES, local, transform, material_, renderLayer_);
}

}  // namespace Talvek
