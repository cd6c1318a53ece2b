#include "game/physics/GroundProbe.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/math/Matrix.h"
#include "game/framework/TileMap.h"
#include "game/physics/Collider.h"
#include "game/physics/Physics.h"
#include "game/physics/PhysicsBody.h"
#include "game/physics/PhysicsWorld.h"

using Talvek::Matrix;
using Talvek::Vector3;

namespace Quillmoor {

namespace {

constexpr float Eps = Physics::EPS;
constexpr float FloorNormalY = 0.5f;           // a plane whose normal Y is above it is a floor
constexpr float FloorReachAbove = 0.53125f;    // a floor higher than this above the point is out of reach
constexpr float StandTolerance = 1.0f / 32.0f;

// The corners of a shape: A, B, C, D of the unit cell pushed out by EPSILON, raised by the
// shape's height at each (0, 1/2 or 1).
enum Corner { A, B, C, D };

Vector3 corner(Corner which, float height) {
    switch (which) {
        case A: return {-Eps, height, -Eps};
        case B: return {-Eps, height, 1.0f + Eps};
        case C: return {1.0f + Eps, height, 1.0f + Eps};
        default: return {1.0f + Eps, height, -Eps};
    }
}

// The two triangles of shape s. Shapes 1 to 8 raise a corner or a side by 1/2, shapes 9 to 16
// the same by 1; corners B and D raised alone split the cell along the other diagonal.
struct ShapeLayout {
    Corner first[3];
    Corner second[3];
    bool raised[4];   // by corner A, B, C, D
};

constexpr ShapeLayout Layouts[9] = {
    {{A, B, C}, {A, C, D}, {false, false, false, false}},
    {{A, B, C}, {A, C, D}, {false, false, true, false}},
    {{A, B, D}, {C, D, B}, {false, true, false, false}},
    {{A, B, C}, {A, C, D}, {true, false, false, false}},
    {{A, B, D}, {C, D, B}, {false, false, false, true}},
    {{A, B, C}, {A, C, D}, {false, false, true, true}},
    {{A, B, C}, {A, C, D}, {false, true, true, false}},
    {{A, B, C}, {A, C, D}, {true, true, false, false}},
    {{A, B, C}, {A, C, D}, {true, false, false, true}},
};

ColliderTriangle shapeTriangle(unsigned index) {
    const unsigned shape = index / 2;
    const ShapeLayout& layout = Layouts[shape == 0 ? 0 : (shape - 1) % 8 + 1];
    const float raise = shape >= 9 ? 1.0f : 0.5f;
    const Corner* corners = index % 2 == 0 ? layout.first : layout.second;
    auto at = [&](Corner c) { return corner(c, layout.raised[c] ? raise : 0.0f); };
    return ColliderTriangle(at(corners[0]), at(corners[1]), at(corners[2]), Matrix::Identity);
}

template <std::size_t... I>
std::array<ColliderTriangle, sizeof...(I)> makeShapeTriangles(std::index_sequence<I...>) {
    return {shapeTriangle(I)...};
}

// The two ground bytes (shape, height code) of the cell under (x, z), or null outside the map.
const uint8_t* groundUnder(const TileMapView& map, float x, float z) {
    if (!(x >= 0.0f && z >= 0.0f && x < static_cast<float>(map.width) && z < static_cast<float>(map.depth))) {
        return nullptr;
    }
    const unsigned i = static_cast<unsigned>(x);
    const unsigned k = static_cast<unsigned>(z);
    return map.cellGround + 2 * (i + k * map.width);
}

unsigned shapeOf(const uint8_t* ground) { return ground[0] < GroundProbe::ShapeCount ? ground[0] : 0; }

bool isEnabledFloor(const ColliderPlane& plane, Vector3& worldNormal) {
    worldNormal = plane.WorldNormal();
    return worldNormal.y > FloorNormalY && plane.body_->Has(PhysicsBody::Enabled);
}

}  // namespace

PhysicsBody* GroundProbe::CellBody() {
    static PhysicsBody body(Vector3::Zero, 0.0f, PhysicsBody::Enabled, 1.0f, 0.0f);
    return &body;
}

PhysicsBody* GroundProbe::ProbeBody() {
    static PhysicsBody body(Vector3::Zero, 0.0f, PhysicsBody::Enabled, 1.0f, 0.0f);
    return &body;
}

const ColliderSphere& GroundProbe::ProbeSphere() {
    static const ColliderSphere sphere(ProbeBody(), Matrix::Identity, 1.0f);
    return sphere;
}

const std::array<ColliderTriangle, 2 * GroundProbe::ShapeCount>& GroundProbe::ShapeTriangles() {
    static const auto triangles = makeShapeTriangles(std::make_index_sequence<2 * ShapeCount>());
    return triangles;
}

float GroundProbe::HeightAt(float x, float z, float y) {
    const TileMapView* map = TileMap::Instance().View();
    if (map == nullptr) {
        return 0.0f;
    }
    // Outside the map there is no cell to read.
    const uint8_t* ground = groundUnder(*map, x, z);
    if (ground == nullptr) {
        return Miss;
    }
    const unsigned shape = shapeOf(ground);
    const float height = TileMap::HeightOfCode(ground[1]);
    CellBody()->MoveTo({static_cast<float>(static_cast<unsigned>(x)), height,
                        static_cast<float>(static_cast<unsigned>(z))});
    ProbeBody()->MoveTo({x, y, z});
    if (y > Miss) {
        const float h = PlaneHeightAt(x, y, z);
        if (h > Miss) {
            return h;
        }
    }
    const auto& triangles = ShapeTriangles();
    return std::max({Miss, TriangleHeight(triangles[2 * shape]), TriangleHeight(triangles[2 * shape + 1])});
}

GroundProbe::FlatPair GroundProbe::CompareFlatCells(float x0, float z0, float x1, float z1) {
    const TileMapView* map = TileMap::Instance().View();
    if (map == nullptr) {
        return FlatPair::Unknown;
    }
    const uint8_t* first = groundUnder(*map, x0, z0);
    const uint8_t* second = groundUnder(*map, x1, z1);
    if (first == nullptr || second == nullptr || shapeOf(first) != 0 || shapeOf(second) != 0) {
        return FlatPair::Unknown;
    }
    return first[1] == second[1] ? FlatPair::Level : FlatPair::Stepped;
}

float GroundProbe::PlaneHeightAt(float x, float y, float z) {
    PhysicsBody& probe = *ProbeBody();
    probe.MoveTo({x, y + 128.0f, z});
    probe.displacement_ = {0.0f, -1024.0f, 0.0f};
    float best = Miss;
    for (const ColliderPlane* plane : PhysicsWorld::Instance().Planes()) {
        if (best > Miss) {
            break;   // the first floor that is hit wins
        }
        Vector3 normal;
        if (isEnabledFloor(*plane, normal)) {
            best = std::max(best, PlaneHit(*plane));
        }
    }
    return best > y + FloorReachAbove ? Miss : best;
}

ColliderPlane* GroundProbe::FloorPlaneUnder(float x, float y, float z) {
    for (ColliderPlane* plane : PhysicsWorld::Instance().Planes()) {
        Vector3 normal;
        if (!isEnabledFloor(*plane, normal)) {
            continue;
        }
        const Matrix rotation = plane->Rotation();
        const Vector3& position = plane->body_->position_;
        Vector3 p0 = plane->p0_;
        Vector3 p1 = plane->p1_;
        Vector3 p2 = plane->p2_;
        const Vector3 base = position + rotation.TransformVector(p0);
        const Physics::Quad quad{base, position + rotation.TransformVector(p1) - base,
                                 position + rotation.TransformVector(p2) - base, normal};
        Vector3 direction(0.0f, -2.0f * StandTolerance, 0.0f);
        Vector3 velocity = direction;
        float depth = 0.0f;
        const Vector3 origin = Vector3(x, y + StandTolerance, z) + plane->body_->displacement_;
        if (Physics::SweepPointQuad(origin, direction, velocity, quad, depth, false)) {
            return plane;
        }
    }
    return nullptr;
}

float GroundProbe::TriangleHeight(const ColliderTriangle& triangle) {
    Vector3 probe = ProbeBody()->position_ + ProbeSphere().local_.Position();
    const Vector3 origin = triangle.body_->position_ + triangle.local_.Position();
    if (!RayTriangle(probe, origin + triangle.p0_, origin + triangle.p1_, origin + triangle.p2_, Eps,
                     triangle.normal_, {0.0f, -1.0f, 0.0f})) {
        return Miss;
    }
    return probe.y;
}

bool GroundProbe::RayTriangle(Vector3& origin, const Vector3& t0, const Vector3& t1,
                              const Vector3& t2, float tolerance, const Vector3& normal,
                              const Vector3& direction) {
    const float approach = -direction.Dot(normal);
    if (approach == 0.0f) {
        return false;   // a line in the triangle's plane has no single crossing
    }
    const Vector3 step = direction.LengthSquared() < Eps ? normal : direction.Normalized();
    const Vector3 start = origin - step * tolerance;
    const Vector3 crossing = start + direction * ((start - t0).Dot(normal) / approach);
    const Vector3 corners[3] = {t0, t1, t2};
    for (int i = 0; i < 3; ++i) {
        const Vector3& from = corners[i];
        const Vector3 edge = corners[(i + 1) % 3] - from;
        if ((crossing - from).Dot(edge.Cross(normal)) > Eps) {
            return false;
        }
    }
    origin = crossing + step * tolerance;
    return true;
}

float GroundProbe::PlaneHit(const ColliderPlane& plane) {
    const PhysicsBody& probe = *ProbeBody();
    const Vector3 point = probe.position_ + ProbeSphere().local_.Position();
    Vector3 direction = probe.displacement_ - plane.body_->displacement_;
    Vector3 velocity = probe.velocity_;
    const Matrix rotation = plane.Rotation();
    const Vector3 origin = plane.Origin();
    Vector3 p0 = plane.p0_;
    Vector3 p1 = plane.p1_;
    Vector3 p2 = plane.p2_;
    Vector3 normal = plane.normal_;
    const Vector3 base = origin + rotation.TransformVector(p0);
    const Physics::Quad quad{base, origin + rotation.TransformVector(p1) - base,
                             origin + rotation.TransformVector(p2) - base,
                             rotation.TransformVector(normal)};
    float depth = 0.0f;
    Vector3 crossing;
    if (!Physics::SweepPointQuad(point, direction, velocity, quad, depth, true, &crossing)) {
        return Miss;
    }
    return crossing.y;
}

}  // namespace Quillmoor
