#include "game/physics/HeightMapCollision.h"

#include <cmath>

#include "engine/foundation/math/Matrix.h"
#include "game/framework/TileMap.h"
#include "game/physics/Collider.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/Physics.h"
#include "game/physics/PhysicsBody.h"

using Talvek::Matrix;
using Talvek::Vector3;

namespace Quillmoor {

namespace {

constexpr uint8_t WalkableBit = 0x80;
constexpr float Margin = 1.0f / 64.0f;   // range widening and step-probe offset

unsigned mapWidth = 0;
unsigned mapDepth = 0;
const uint8_t* mapCells = nullptr;

const std::array<ColliderSphere, 4>& cornerSpheres() {
    static const std::array<ColliderSphere, 4> corners{
        ColliderSphere(HeightMapCollision::WallBody(), Matrix::Translation(1, 0, 0), Margin),
        ColliderSphere(HeightMapCollision::WallBody(), Matrix::Translation(1, 0, 1), Margin),
        ColliderSphere(HeightMapCollision::WallBody(), Matrix::Translation(0, 0, 1), Margin),
        ColliderSphere(HeightMapCollision::WallBody(), Matrix::Translation(0, 0, 0), Margin)};
    return corners;
}

// v truncated toward zero and clamped into [0, size - 1], safe for any float.
int clampedCell(float v, unsigned size) {
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= static_cast<float>(size)) {
        return static_cast<int>(size) - 1;
    }
    return static_cast<int>(v);
}

bool walkable(int x, int z) { return (mapCells[x + z * static_cast<int>(mapWidth)] & WalkableBit) != 0; }

}  // namespace

void HeightMapCollision::SetMap(unsigned width, unsigned depth, const uint8_t* cells) {
    mapWidth = width;
    mapDepth = depth;
    mapCells = cells;
}

unsigned HeightMapCollision::Width() { return mapWidth; }
unsigned HeightMapCollision::Depth() { return mapDepth; }
const uint8_t* HeightMapCollision::Cells() { return mapCells; }

PhysicsBody* HeightMapCollision::WallBody() {
    static PhysicsBody wall(Vector3::Zero, 0.0f, PhysicsBody::CollisionLayerEnvironment, 0.0f, 0.0f);
    return &wall;
}

const std::array<ColliderLine, 8>& HeightMapCollision::EdgeLines() {
    static const std::array<ColliderLine, 8> lines{
        ColliderLine(WallRadius, {1, 0, 0}, {1, 0, 1}, Matrix::Identity),
        ColliderLine(WallRadius, {1, 0, 1}, {0, 0, 1}, Matrix::Identity),
        ColliderLine(WallRadius, {0, 0, 1}, {0, 0, 0}, Matrix::Identity),
        ColliderLine(WallRadius, {0, 0, 0}, {1, 0, 0}, Matrix::Identity),
        ColliderLine(WallRadius, {0, 0, 0}, {1, 0, 1}, Matrix::Identity),
        ColliderLine(WallRadius, {0, 0, 1}, {1, 0, 0}, Matrix::Identity),
        ColliderLine(WallRadius, {1, 0, 1}, {0, 0, 0}, Matrix::Identity),
        ColliderLine(WallRadius, {1, 0, 0}, {0, 0, 1}, Matrix::Identity)};
    return lines;
}

const std::array<std::array<const ColliderSphere*, 2>, 6>& HeightMapCollision::CornerPairs() {
    const auto& c = cornerSpheres();
    static const std::array<std::array<const ColliderSphere*, 2>, 6> pairs{{
        {&c[0], &c[1]}, {&c[1], &c[2]}, {&c[2], &c[3]}, {&c[3], &c[0]}, {&c[3], &c[1]}, {&c[2], &c[0]}}};
    return pairs;
}

HeightMapCollision::Range HeightMapCollision::CellRange(const Vector3& centre, float radius,
                                                        const Vector3& displacement) {
    auto interval = [radius](float c, float d, float& low, float& high) {
        low = d > 0.0f ? c - radius : c + d - radius;
        high = d > 0.0f ? c + d + radius : c + radius;
    };
    float lowX, highX, lowZ, highZ;
    interval(centre.x, displacement.x, lowX, highX);
    interval(centre.z, displacement.z, lowZ, highZ);
    return {clampedCell(lowX - Margin, mapWidth), clampedCell(highX + Margin, mapWidth),
            clampedCell(lowZ - Margin, mapDepth), clampedCell(highZ + Margin, mapDepth)};
}

bool HeightMapCollision::Resolve(const std::vector<ColliderSphere*>& movers, bool respond) {
    if (mapCells == nullptr || mapWidth == 0 || mapDepth == 0) {
        return false;
    }
    bool hit = false;
    for (const ColliderSphere* sphere : movers) {
        hit |= resolveOne_(*sphere, respond, false);
    }
    return hit;
}

bool HeightMapCollision::ResolveAirborne(const std::vector<ColliderSphere*>& movers) {
    if (mapCells == nullptr || mapWidth == 0 || mapDepth == 0) {
        return false;
    }
    bool hit = false;
    for (const ColliderSphere* sphere : movers) {
        hit |= resolveOne_(*sphere, true, true);
    }
    return hit;
}

bool HeightMapCollision::resolveOne_(const ColliderSphere& sphere, bool respond, bool airborne) {
    PhysicsBody& body = *sphere.body_;
    const float height = body.position_.y;
    body.MoveTo({body.position_.x, 0.0f, body.position_.z});
    bool hit = false;
    if (!airborne && body.Has(PhysicsBody::Airborne)) {
        hit = resolveOne_(sphere, true, true);
    } else if (body.Has(PhysicsBody::Enabled) &&
               body.displacement_.LengthSquared() >= Physics::EPS2 && body.IsDynamic() &&
               (body.flags_ & WallBody()->flags_ & ~0xFu) != 0) {
        const Vector3 motion = body.displacement_;
        const Range range = CellRange(sphere.Origin(), sphere.radius_, motion);
        const int stepX = motion.x >= 0.0f ? 1 : -1;
        const int stepZ = motion.z >= 0.0f ? 1 : -1;
        const int firstX = stepX > 0 ? range.lowX : range.highX;
        const int lastX = stepX > 0 ? range.highX : range.lowX;
        const int firstZ = stepZ > 0 ? range.lowZ : range.highZ;
        const int lastZ = stepZ > 0 ? range.highZ : range.lowZ;
        for (int x = firstX; x != lastX + stepX; x += stepX) {
            for (int z = firstZ; z != lastZ + stepZ; z += stepZ) {
                hit |= walkCell_(sphere, x, z, respond, airborne);
            }
        }
        if (hit) {
            body.AddTouched(WallBody());
        } else {
            body.AddNear(WallBody());
        }
    }
    body.MoveTo({body.position_.x, height, body.position_.z});
    return hit;
}

bool HeightMapCollision::walkCell_(const ColliderSphere& sphere, int x, int z, bool respond,
                                   bool airborne) {
    const uint8_t flags = mapCells[x + z * static_cast<int>(mapWidth)];
    if ((flags & WalkableBit) == 0) {
        return false;
    }
    WallBody()->MoveTo({static_cast<float>(x), 0.0f, static_cast<float>(z)});
    const auto& lines = EdgeLines();
    const PhysicsBody& body = *sphere.body_;
    bool hit = false;
    // Every edge bit is looked at, set or not: a clear edge above the highest set one can
    // still block by the height step.
    for (int edge = 0; edge < 6; ++edge) {
        const bool set = (flags & (1u << edge)) != 0;
        if (edge >= 4) {
            if (set) {
                hit |= Physics::TestSphereLine(sphere, lines[edge + 2], respond);
                hit |= testEdge_(sphere, edge, respond);
            }
            continue;
        }
        if (body.displacement_.Dot(lines[edge].normal_) > Physics::EPS) {
            continue;   // leaving the cell through this edge
        }
        if (set || (!airborne && stepBlocks_(x, z, edge))) {
            hit |= testEdge_(sphere, edge, respond);
        }
    }
    return hit;
}

bool HeightMapCollision::testEdge_(const ColliderSphere& sphere, int edge, bool respond) {
    const auto& corners = CornerPairs()[edge];
    bool hit = Physics::TestSphereLine(sphere, EdgeLines()[edge], respond);
    hit |= Physics::TestSphereSphere(sphere, *corners[0], respond);
    hit |= Physics::TestSphereSphere(sphere, *corners[1], respond);
    return hit;
}

bool HeightMapCollision::stepBlocks_(int x, int z, int edge) {
    // The neighbour across the edge and the two probe points 1/64 either side of the edge's
    // midpoint, inside this cell first.
    static constexpr int dx[4] = {1, 0, -1, 0};
    static constexpr int dz[4] = {0, 1, 0, -1};
    const int nx = x + dx[edge];
    const int nz = z + dz[edge];
    if (nx < 0 || nz < 0 || nx >= static_cast<int>(mapWidth) || nz >= static_cast<int>(mapDepth) ||
        !walkable(nx, nz)) {
        return false;
    }
    const float midX = static_cast<float>(x) + 0.5f + 0.5f * static_cast<float>(dx[edge]);
    const float midZ = static_cast<float>(z) + 0.5f + 0.5f * static_cast<float>(dz[edge]);
    const float ox = Margin * static_cast<float>(dx[edge]);
    const float oz = Margin * static_cast<float>(dz[edge]);
    // Two flat cells meet level at one height code and a whole height step or more apart
    // otherwise, whatever the probes' rounding: such a pair needs no probe.
    const GroundProbe::FlatPair flat = GroundProbe::CompareFlatCells(midX - ox, midZ - oz, midX + ox, midZ + oz);
    if (flat != GroundProbe::FlatPair::Unknown) {
        return flat == GroundProbe::FlatPair::Stepped;
    }
    const float inside = GroundProbe::HeightAt(midX - ox, midZ - oz, GroundProbe::Miss);
    const float outside = GroundProbe::HeightAt(midX + ox, midZ + oz, GroundProbe::Miss);
    return std::fabs(inside - outside) >= TileMap::HeightScale / 2.0f;
}

}  // namespace Quillmoor
