/*
 * Draws a ribbon behind each live particle. Init gives each particle slot two trails, the edges of
 * its ribbon, and builds an index list for ribbons packed one after another; OnSpawn gathers both
 * edges at the spawn point. Render calls BuildRibbons, which walks the live list, sets new edge
 * positions on either side of the particle and writes the trails' links out as vertex pairs.
 * Update then moves the trails on towards those positions.
 */
#include "engine/particles/ParticleTrailRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleEmitter.h"
#include "engine/foundation/math/Angle.h"

namespace Talvek {

namespace {
bool usable(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && !v.IsZero(); }
}  // namespace

ParticleTrailRenderer::~ParticleTrailRenderer() { Deinit(); }

void ParticleTrailRenderer::TrailLength(unsigned length) {
    // A length below 2 is ignored: one quad needs two links, and builtLength_ - 1 would wrap at 0.
    // A new length waits for the next Init, which copies it to builtLength_.
    if (length > 1) {
        trailLength_ = length;
    }
}

void ParticleTrailRenderer::ConvergenceInterval(float seconds) {
    convergenceInterval_ = seconds;
    resetConvergence_();
}

void ParticleTrailRenderer::resetConvergence_() {
    for (unsigned r = 0; r < ribbonCount_; ++r) {
        ribbons_[r].firstEdge.ConvergenceInterval(convergenceInterval_);
        ribbons_[r].secondEdge.ConvergenceInterval(convergenceInterval_);
    }
}

bool ParticleTrailRenderer::Init(unsigned count) {
    Deinit();
    builtLength_ = trailLength_;
    ribbons_ = std::make_unique<TrailRibbon[]>(count);
    ribbonCount_ = count;
    for (unsigned r = 0; r < count; ++r) {
        for (Trail* edge : {&ribbons_[r].firstEdge, &ribbons_[r].secondEdge}) {
            edge->ConvergenceInterval(convergenceInterval_);
            edge->Init(builtLength_);
        }
    }
    std::vector<unsigned> indices;
    indices.reserve(std::size_t{count} * (builtLength_ - 1) * 6);
    for (unsigned d = 0; d < count; ++d) {
        const unsigned base = 2 * builtLength_ * d;
        for (unsigned h = 0; h + 1 < builtLength_; ++h) {
            // Link h owns vertices 2h and 2h + 1, one on each edge, and these corners join it to
            // link h + 1 with two triangles of the same winding. With 4 links, ribbon 1 starts at
            // vertex 8, and its quad for h = 1 is 10, 11, 13, 13, 12, 10.
            for (unsigned corner : {0u, 1u, 3u, 3u, 2u, 0u}) {
                indices.push_back(base + 2 * h + corner);
            }
        }
    }
    buffers_.Create(graphics_, count * (builtLength_ + 1) * LINK_VERTEX_BYTES, indices);
    return true;
}

void ParticleTrailRenderer::Deinit() {
    buffers_.Destroy();
    ribbons_.reset();   // each trail frees its links
    // A zero count makes the loops and the range check in OnSpawn pass over the freed array.
    ribbonCount_ = 0;
}

void ParticleTrailRenderer::Update(float dt) {
    for (unsigned r = 0; r < ribbonCount_; ++r) {
        ribbons_[r].firstEdge.Update(dt);
        ribbons_[r].secondEdge.Update(dt);
    }
}

void ParticleTrailRenderer::OnSpawn(ParticleSystem::Particles& particles, unsigned index) {
    if (index >= ribbonCount_) {
        return;
    }
    TrailRibbon& ribbon = ribbons_[index];
    const Vector3& p = particles.positions[index];
    ribbon.previousPosition = p;
    // Both edges collapse onto the new position, so the slot's previous particle leaves no ribbon
    // stretching to this one.
    ribbon.firstEdge.ResetPosition(p);
    ribbon.secondEdge.ResetPosition(p);
    ribbon.spawnInverse = particleSystem_ != nullptr ? particleSystem_->Transform().AffineInversed() : Matrix::Identity;
}

// Across the motion, turned about it by the particle's Z rotation; with Tangent, across the
// emitter frame's outward axis instead. Where a cross product has no length the plain rule
// (and for motion along X, its X rule) gives the direction.
Vector3 ParticleTrailRenderer::widthDirection_(const Vector3& position, const Vector3& motion, float rotation,
                                               bool local, const Matrix& inverse) const {
    if (tangent_ && particleSystem_ != nullptr) {
        const Vector3 q = local ? position : inverse * position;
        ParticleEmitter* emitter = particleSystem_->Emitter();
        const Vector3 outward = emitter != nullptr ? emitter->LocalSpace(q).Forward().Normalized() : Vector3::UnitZ;
        const Vector3 w = outward.Cross(motion);
        if (usable(w)) {
            return w.Normalized();
        }
    }
    // cross(d, UnitX) vanishes for motion along +X or -X: cross(UnitZ, d) takes its place.
    const bool alongX = motion.y == 0.0f && motion.z == 0.0f;
    const Vector3 k = (alongX ? Vector3::UnitZ.Cross(motion) : motion.Cross(Vector3::UnitX)).Normalized();
    // k and j are unit vectors at right angles to the motion and to each other, so the blend below
    // keeps unit length. For motion (0, 1, 0), k is (0, 0, -1) and j is (1, 0, 0): rotation 0
    // gives +X and 90 degrees gives -Z.
    const Vector3 j = k.Cross(motion).Normalized();
    const float angle = Degree(rotation).Radians();
    return j * std::cos(angle) + k * std::sin(angle);
}

unsigned ParticleTrailRenderer::BuildRibbons(const ParticleSystem::Particles& particles, bool local,
                                             PositionUVColorVertex* out) {
    unsigned drawn = 0;
    PositionUVColorVertex* vertex = out;
    const Matrix& placement = particleSystem_ != nullptr ? particleSystem_->Transform() : Matrix::Identity;
    const Matrix inverse = tangent_ && !local ? placement.AffineInversed() : Matrix::Identity;
    for (uint32_t g = particles.firstLive; g != ParticleSystem::None && g < ribbonCount_; g = particles.nextLive[g]) {
        TrailRibbon& ribbon = ribbons_[g];
        const Vector3& p = particles.positions[g];
        Vector3 motion = p - ribbon.previousPosition;
        // Overwritten on each call, so a second call before the particles move would see no motion
        // and fall back to UnitZ.
        ribbon.previousPosition = p;
        if (motion.x == 0.0f && motion.y == 0.0f && motion.z == 0.0f) {
            motion = Vector3::UnitZ;
        }
        motion.Normalize();
        const Vector3 w = widthDirection_(p, motion, particles.rotations[g].z, local, inverse);
        // World particles are taken out of the placement they spawned in and added to the system's
        // current position. With translation alone, a spawn placement at x = 10, a particle at 12
        // and the system now at 15 give 2 + 15 = 17.
        const Vector3 centre = local ? p : ribbon.spawnInverse * p + placement.Position();
        const float halfWidth = particles.scales[g].x * 0.5f;
        // The first links take these at the next Update: this frame draws the previous heads.
        ribbon.firstEdge.Position(centre + w * halfWidth);
        ribbon.secondEdge.Position(centre - w * halfWidth);

        const uint32_t colour = ParticleBuffers::PackColour(particles.colors[g]);
        // v is written as the length so far and divided by the edge's length once it is known.
        PositionUVColorVertex* const first = vertex;
        float s1 = 0.0f, s2 = 0.0f;
        const Vector3* before1 = nullptr;
        const Vector3* before2 = nullptr;
        // The second iterator has no end test of its own: both edges were built with builtLength_
        // links, so they advance together.
        auto second = ribbon.secondEdge.GetTrailIterator();
        for (auto link = ribbon.firstEdge.GetTrailIterator(); link != ribbon.firstEdge.GetTrailEndIterator();
             ++link, ++second) {
            const Vector3& a = (*link)->position;
            const Vector3& b = (*second)->position;
            if (before1 != nullptr) {
                s1 += (a - *before1).Length();
                s2 += (b - *before2).Length();
            }
            before1 = &a;
            before2 = &b;
            vertex->position = a;
            vertex->uv = Vector2(0.0f, s1);
            vertex->colour = colour;
            ++vertex;
            vertex->position = b;
            vertex->uv = Vector2(1.0f, s2);
            vertex->colour = colour;
            ++vertex;
        }
        // An edge of no length (a fresh spawn) has no area: v = 0 rather than 0 / 0.
        const float scale1 = s1 > 0.0f ? 1.0f / s1 : 0.0f;
        const float scale2 = s2 > 0.0f ? 1.0f / s2 : 0.0f;
        // Vertices alternate between the edges, hence the step of 2. Segments of 1, 2 and 1 give
        // running lengths 0, 1, 3, 4, which become v = 0, 0.25, 0.75, 1.
        for (PositionUVColorVertex* v = first; v != vertex; v += 2) {
            v[0].uv.y *= scale1;
            v[1].uv.y *= scale2;
        }
        ++drawn;
    }
    return drawn;
}

void ParticleTrailRenderer::Render(ParticleSystem::Particles& particles, RenderQueue& queue, const Matrix& transform,
                                   bool local) {
    if (!buffers_.Ready() || !ParticleBuffers::MaterialReady(material_)) {
        return;
    }
    const unsigned live = std::min(ParticleBuffers::LiveCount(particles), ribbonCount_);
    if (live == 0) {
        return;
    }
    PositionUVColorVertex* vertices = buffers_.Reserve(queue, live * RibbonVertices());
    if (vertices == nullptr) {
        return;
    }
    const unsigned drawn = BuildRibbons(particles, local, vertices);
    // The ribbons lie packed from the start of the reservation whatever their slots, so the front
    // of the index list draws them: 5 ribbons of 4 links take 3 * 5 * 6 = 90 indices.
    buffers_.Queue(queue, (builtLength_ - 1) * drawn * 6, local, transform, material_, renderLayer_);
}

}  // namespace Talvek
