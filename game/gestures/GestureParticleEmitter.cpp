/*
 * Runs a fixed pool of particles in which slot i owns vertices 4i to 4i + 3, so a particle's quad
 * never moves within the buffer. Init sizes the pool, the vertices and the batch together; each
 * Update may spawn, then ages and moves the living slots, rewrites their quads and queues the
 * whole buffer. A slot is free once its life is 0 or below, and liveCount_ follows births and
 * deaths.
 */
#include "game/gestures/GestureParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Random.h"

namespace Quillmoor {

using namespace Talvek;

namespace {
constexpr unsigned MAX_CAPACITY = 16384;   // 4 vertices a slot within 16-bit indices
constexpr Vector2 CORNER_UV[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

int draw() { return Random::Shared().Next(); }
}  // namespace

void GestureParticleEmitter::Init(const Targets& targets, unsigned capacity, float depth,
                                  const std::string& materialPath, float spawnInterval, float lifetime) {
    // Has to run before targets_ changes: the old material goes back to the cache that loaded it.
    Unload();
    targets_ = targets;
    capacity_ = std::min(capacity, MAX_CAPACITY);
    spawnInterval_ = spawnInterval;
    lifetime_ = lifetime;
    depth_ = depth;
    spawnMode_ = 0;
    liveCount_ = 0;
    spawnAccumulator_ = 0.0f;
    if (targets.materials != nullptr) {
        material_ = targets.materials->Load(materialPath);
    }
    vertices_.assign(size_t(capacity_) * 4, PositionUVColorVertex());
    // Written once here, since Update touches only positions and colours.
    for (size_t v = 0; v < vertices_.size(); ++v) {
        vertices_[v].uv = CORNER_UV[v % 4];
    }
    batch_.Init(targets.graphics, vertices_.data(), unsigned(vertices_.size()), capacity_);
    particles_.assign(capacity_, GestureParticle());
}

void GestureParticleEmitter::Unload() {
    if (targets_.materials != nullptr && material_.Valid()) {
        targets_.materials->Unload(material_);
    }
    material_ = MaterialCache::Handle();
    batch_.Release(targets_.sync);
}

void GestureParticleEmitter::spawn_(float dt) {
    spawnAccumulator_ += dt;
    // With an interval of 0.0125 and a dt of 0.033, two particles are born and 0.008 seconds carry
    // over to the next call.
    if (spawnAccumulator_ < spawnInterval_) {
        return;
    }
    // Kept across the births of one call, so the pool is scanned at most once.
    size_t slot = 0;
    while (liveCount_ < capacity_) {
        while (slot < particles_.size() && particles_[slot].life > 0.0f) {
            ++slot;
        }
        if (slot == particles_.size()) {
            break;
        }
        GestureParticle& p = particles_[slot];
        p.life = lifetime_;
        const float blue = float(draw() % 101) * 0.375f / 100.0f + 0.625f;
        const float green = float(draw() % 101) * 0.375f / 100.0f + 0.625f;
        const float red = float(draw() % 101) * 0.375f / 100.0f + 0.625f;
        // Each colour channel lies in 0.625 to 1. Update works out the alpha from the age and
        // ignores this one.
        p.colour = Color(red, green, blue, 0.0f);
        p.angle = float(draw() % 100) / 50.0f * Math::PI;
        p.position = position;
        // A random quarter to whole of speedScale: 6 to 24 units a second at the default of 24.
        p.velocity = Vector2(std::cos(p.angle), std::sin(p.angle)) * speedScale * (float(draw() % 76) / 100.0f + 0.25f);
        const float s = (float(draw() % 76) / 100.0f + 0.25f) * sizeScale;
        p.halfSize = Vector2(s, s);
        ++liveCount_;
        spawnAccumulator_ -= spawnInterval_;
        // A zero interval would otherwise fill the pool in one go.
        if (spawnAccumulator_ < spawnInterval_ || spawnInterval_ <= 0.0f) {
            break;
        }
    }
}

void GestureParticleEmitter::Update(float dt, bool emit) {
    if (emit && spawnMode_ == 0) {
        spawn_(dt);
    }
    const float half = lifetime_ / 2.0f;
    for (size_t i = 0; i < particles_.size(); ++i) {
        GestureParticle& p = particles_[i];
        if (p.life <= 0.0f) {
            continue;
        }
        p.life -= dt;
        if (p.life <= 0.0f) {
            // Set to exactly 0 so that the alpha below comes out as 0: the dead slot's quad is
            // still queued and must not show.
            p.life = 0.0f;
            --liveCount_;
        }
        p.position += p.velocity * dt;
        // For a lifetime of 1.25, alpha is 0 at birth, 1 with 0.625 seconds left and 0.5 with
        // 0.3125 left.
        const float alpha = half > 0.0f ? 1.0f - std::fabs(p.life - half) / half : 0.0f;
        const uint32_t colour = Color(p.colour.r, p.colour.g, p.colour.b, alpha).ColorU32();
        PositionUVColorVertex* quad = &vertices_[i * 4];
        const float x0 = p.position.x - p.halfSize.x, x1 = p.position.x + p.halfSize.x;
        const float y0 = p.position.y - p.halfSize.y, y1 = p.position.y + p.halfSize.y;
        quad[0].position = Vector3(x0, y0, 0);
        quad[1].position = Vector3(x1, y0, 0);
        quad[2].position = Vector3(x1, y1, 0);
        quad[3].position = Vector3(x0, y1, 0);
        for (int k = 0; k < 4; ++k) {
            quad[k].colour = colour;
        }
    }
    // A frame the queue's allocator cannot hold simply shows no sparkles.
    (void)batch_.Queue(targets_.queue, material_, vertices_.data(), capacity_, depth_);
}

}  // namespace Quillmoor
