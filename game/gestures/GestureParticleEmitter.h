// A small self-contained emitter of screen-space sparkles: a fixed pool of square particles
// born at one point, flying outwards in random directions and fading in and out over their
// life, drawn as textured quads with one material for the UI camera. Not an entity system:
// an owner embeds one, initialises it, moves its emission point and updates it every frame.
// Positions, sizes and speeds are in the UI camera's units (pixels from the window centre).
// Threads: everything on the update thread; the draws on the main thread read only the
// per-frame copy of the quads.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/graphics/device/VertexFormat.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "game/gestures/ScreenQuadBatch.h"

namespace Talvek {
class GraphicsSystem;
class RenderQueue;
class SyncPoint;
}  // namespace Talvek

namespace Quillmoor {

struct GestureParticle {
    float life = 0.0f;    // seconds left; 0 or below: the slot is free
    float angle = 0.0f;   // direction chosen at birth, radians
    Talvek::Color colour{1, 1, 1, 1};
    Talvek::Vector2 position;
    Talvek::Vector2 velocity;   // units a second
    Talvek::Vector2 halfSize;
};

class GestureParticleEmitter {
public:
    // Where the emitter draws: graphics and materials for Init, the queue for Update, the
    // sync point for deferring the release of GPU objects. Null members draw nothing.
    struct Targets {
        Talvek::GraphicsSystem* graphics = nullptr;
        Talvek::RenderQueue* queue = nullptr;
        Talvek::MaterialCache* materials = nullptr;
        Talvek::SyncPoint* sync = nullptr;
    };

    GestureParticleEmitter() = default;
    GestureParticleEmitter(const GestureParticleEmitter&) = delete;
    GestureParticleEmitter& operator=(const GestureParticleEmitter&) = delete;

    // (Re)builds the emitter with an empty pool of capacity slots (at most 16,384, so the
    // 16-bit indices hold), releasing what an earlier call made.
    void Init(const Targets& targets, unsigned capacity, float depth, const std::string& materialPath,
              float spawnInterval, float lifetime);
    // Spawns when emit is set, ages and moves the particles, rebuilds their quads and queues
    // them (also when none lives).
    void Update(float dt, bool emit);
    // Releases the material and the GPU objects.
    void Unload();

    unsigned LiveCount() const { return liveCount_; }
    unsigned Capacity() const { return capacity_; }
    // The depth the quads are queued at (a smaller one is nearer the UI camera).
    float Depth() const { return depth_; }
    const std::vector<GestureParticle>& Particles() const { return particles_; }
    const std::vector<Talvek::PositionUVColorVertex>& Vertices() const { return vertices_; }

    float sizeScale = 8.0f;
    float speedScale = 24.0f;
    Talvek::Vector2 position;   // the emission point

private:
    void spawn_(float dt);

    Targets targets_;
    std::vector<GestureParticle> particles_;
    std::vector<Talvek::PositionUVColorVertex> vertices_;
    ScreenQuadBatch batch_;
    Talvek::MaterialCache::Handle material_;
    unsigned spawnMode_ = 0;
    unsigned liveCount_ = 0;
    unsigned capacity_ = 0;
    float spawnInterval_ = 0.0f;
    float spawnAccumulator_ = 0.0f;
    float lifetime_ = 0.0f;
    float depth_ = 0.0f;
};

}  // namespace Quillmoor
