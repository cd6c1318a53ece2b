// The shapes that hang off physics bodies: spheres for movers and ball-shaped obstacles,
// planes (finite parallelograms) for walls, floors and box sides, lines (thick segments) for
// the edges of tile walls and triangles for the ground shapes of tile cells. A collider is
// placed by its body's position plus the translation of its local matrix; the rotation part
// turns the points and normal of planes, lines and triangles. Colliders in the world's lists
// belong to the physics world; a collider never owns its body. Update thread only.
#pragma once

#include <cstdint>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"

namespace Quillmoor {

class PhysicsBody;

class Collider {
public:
    Collider(PhysicsBody* body, float boundingRadius, const Talvek::Matrix& local)
        : body_(body), boundingRadius_(boundingRadius), local_(local) {}
    virtual ~Collider() = default;
    Collider(const Collider&) = delete;
    Collider& operator=(const Collider&) = delete;

    // No collider kind answers this query: always false.
    virtual bool Intersects(const Collider& other, Talvek::Vector3* point) const;

    // Body position plus the local translation.
    Talvek::Vector3 Origin() const;
    // The local matrix with its translation cleared.
    Talvek::Matrix Rotation() const;

    // The grid query's duplicate mark (bit 0 of the marks).
    bool Visited() const { return (marks_ & 1u) != 0; }
    void Visited(bool on) { marks_ = on ? (marks_ | 1u) : (marks_ & ~1u); }

    PhysicsBody* body_;
    float boundingRadius_;   // holds the whole shape around the local origin
    Talvek::Matrix local_;
    uint8_t marks_ = 0;
};

class ColliderSphere : public Collider {
public:
    ColliderSphere(PhysicsBody* body, const Talvek::Matrix& local, float radius)
        : Collider(body, radius, local), radius_(radius) {}

    float radius_;
    // Set by the physics world when it filed the sphere as static; removal follows it.
    bool filedStatic_ = false;
};

// A segment of the given thickness owned by the tile-wall body; its normal is the XZ
// perpendicular of p0 -> p1 (zero for a segment without XZ extent, which never blocks).
class ColliderLine : public Collider {
public:
    ColliderLine(float radius, const Talvek::Vector3& p0, const Talvek::Vector3& p1,
                 const Talvek::Matrix& local);

    // The end points in the world: body position plus local applied to p0 and p1.
    Talvek::Vector3 WorldP0() const;
    Talvek::Vector3 WorldP1() const;

    float radius_;
    Talvek::Vector3 p0_;
    Talvek::Vector3 p1_;
    Talvek::Vector3 normal_;
};

class ColliderTriangle;

// The parallelogram p0 + s (p1 - p0) + t (p2 - p0), s and t in [0, 1].
class ColliderPlane : public Collider {
public:
    ColliderPlane(PhysicsBody* body, const Talvek::Vector3& p0, const Talvek::Vector3& p1,
                  const Talvek::Vector3& p2, const Talvek::Matrix& local);

    // The normal turned by the local rotation (not normalised).
    Talvek::Vector3 WorldNormal() const;

    Talvek::Vector3 p0_;
    Talvek::Vector3 p1_;
    Talvek::Vector3 p2_;
    Talvek::Vector3 normal_;

private:
    friend class ColliderTriangle;
    // (p1 - p0) x (p2 - p0) normalised, or UnitY for a degenerate plane.
    static Talvek::Vector3 computeNormal_(const Talvek::Vector3& p0, const Talvek::Vector3& p1,
                                          const Talvek::Vector3& p2);
    // The longest of the three side lengths.
    static float longestSide_(const Talvek::Vector3& p0, const Talvek::Vector3& p1,
                                 const Talvek::Vector3& p2);
};

// One triangle of a ground shape, owned by the ground probe's cell body.
class ColliderTriangle : public Collider {
public:
    ColliderTriangle(const Talvek::Vector3& p0, const Talvek::Vector3& p1, const Talvek::Vector3& p2,
                     const Talvek::Matrix& local);

    Talvek::Vector3 p0_;
    Talvek::Vector3 p1_;
    Talvek::Vector3 p2_;
    Talvek::Vector3 normal_;
};

}  // namespace Quillmoor
