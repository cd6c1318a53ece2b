// An axis-aligned bounding box: Min then Max, each a Vector3. The engine's box for culling,
// picking and bounds; a plain value. Every test is inclusive: touching faces overlap.
#pragma once

#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek {

class Matrix;
class Ray;

class AABB {
public:
    // Both corners at the origin.
    constexpr AABB() = default;
    // The box spanned by two corners, reordered per axis so that min <= max.
    AABB(const Vector3& a, const Vector3& b);

    // The corners, written exactly as passed (no reordering).
    const Vector3& Min() const { return min_; }
    void Min(const Vector3& corner) { min_ = corner; }
    const Vector3& Max() const { return max_; }
    void Max(const Vector3& corner) { max_ = corner; }

    Vector3 Midpoint() const { return (min_ + max_) * 0.5f; }
    Vector3 Size() const { return max_ - min_; }
    float Width() const { return max_.x - min_.x; }
    float Height() const { return max_.y - min_.y; }
    float Depth() const { return max_.z - min_.z; }
    float Volume() const { return Width() * Height() * Depth(); }
    // True when width + height + depth exceeds EPSILON (a flat box exists, a point does not).
    bool Exists() const { return Width() + Height() + Depth() > Math::EPSILON; }

    // Grows this box to the union with another.
    AABB& Join(const AABB& other);
    AABB& operator+=(const AABB& other) { return Join(other); }

    // Replaces the box by the axis-aligned bounds of the box transformed by m (affine).
    AABB& TransformRigid(const Matrix& m);

    // Overlap with another box.
    bool Intersect(const AABB& other) const;
    // Slab test of a ray (forward only): on a hit, hit is the entry point, or the ray's
    // position when it starts inside; hit is untouched on a miss.
    bool Intersect(const Ray& ray, Vector3& hit) const;
    // Frustum test against six planes (a, b, c, d), a point p inside a plane when
    // a*px + b*py + c*pz + d < 0: false once all eight corners lie outside one plane.
    // Conservative: a box near a frustum corner may pass without touching it.
    bool Intersect(const Vector4 (&planes)[6]) const;
    // True when the other box lies inside this one.
    bool Contained(const AABB& other) const;
    // True when min <= p <= max on every axis.
    bool Contained(const Vector3& p) const;

private:
    Vector3 min_;
    Vector3 max_;
};

inline AABB operator+(AABB a, const AABB& b) { return a.Join(b); }

}  // namespace Talvek
