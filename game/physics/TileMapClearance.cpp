// TileMap::ComputeClearance: the one operation of the tile map that runs the game's physics,
// kept apart so that readers of baked maps (the loader's fuzz target among them) build
// without it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "game/framework/TileMap.h"
#include "game/physics/Collider.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/PhysicsBody.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {

namespace {

constexpr unsigned MostRings = 126;
constexpr unsigned Directions = 16;
constexpr uint8_t Unbounded = 127;

// The probe every clearance measurement moves: a sphere on a body of its own, so that what the
// tests write into its displacement and contact lists stays with it.
struct ClearanceProbe {
    PhysicsBody body{Talvek::Vector3(0.0f, 0.0f, 0.0f), 0.0f, PhysicsBody::Enabled, 1.0f, 0.0f};
    ColliderSphere sphere{&body, Talvek::Matrix::Identity, 0.0f};
    std::vector<ColliderSphere*> movers{&sphere};

    void Radius(float radius) {
        sphere.radius_ = radius;
        sphere.boundingRadius_ = radius;
    }
};

ClearanceProbe& probe() {
    static ClearanceProbe shared;
    return shared;
}

// The growth steps of a circle centred on sub-cell (c, r) before it meets a tile wall (that
// ring counts) or a static collider (that ring does not).
uint8_t clearanceOf(uint32_t c, uint32_t r, float half) {
    ClearanceProbe& p = probe();
    p.body.flags_ |= PhysicsBody::CollisionLayerEnvironment;
    float radius = half - 16.0f * Talvek::Math::EPSILON - HeightMapCollision::WallRadius;
    p.Radius(radius);
    const Talvek::Vector3 centre(float(2 * c + 1) * half, 0.0f, float(2 * r + 1) * half);
    PhysicsWorld& world = PhysicsWorld::Instance();
    for (unsigned ring = 1; ring <= MostRings; ++ring) {
        for (unsigned i = 0; i < Directions; ++i) {
            const float angle = float(i) * 2.0f * Talvek::Math::PI * 0.0625f;
            p.body.previousPosition_ = p.body.position_;
            p.body.position_ = centre;
            p.body.displacement_ = Talvek::Vector3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
            if (HeightMapCollision::Resolve(p.movers, false)) {
                return static_cast<uint8_t>(ring);
            }
            if (world.SphereOverlapsStatic(p.sphere)) {
                return static_cast<uint8_t>(ring - 1);
            }
        }
        radius += half;
        p.Radius(radius);
    }
    return Unbounded;
}

}  // namespace

void TileMap::ComputeClearance() {
    if (!loaded_) {
        return;
    }
    HeightMapCollision::SetMap(view_.width, view_.depth, view_.cellFlags);
    const uint32_t subWidth = view_.SubWidth();
    const uint32_t subDepth = view_.SubDepth();
    std::fill_n(view_.clearance, size_t{subWidth} * subDepth, uint8_t{0});
    for (uint32_t r = 0; r < subDepth; ++r) {
        for (uint32_t c = 0; c < subWidth; ++c) {
            const uint8_t flags = SubCellFlags(c, r);
            if ((flags & TileFlag::Walkable) != 0 && (flags & (TileFlag::DiagonalRising | TileFlag::DiagonalFalling)) == 0) {
                view_.clearance[size_t{r} * subWidth + c] = clearanceOf(c, r, halfSize_);
            }
        }
    }
    ++revision_;
    // The tile walls must not keep pointing at cell flags that the next unload frees.
    HeightMapCollision::SetMap(0, 0, nullptr);
}

}  // namespace Quillmoor
