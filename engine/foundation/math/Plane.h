// A plane given by its Normal and a Point on it. A plain value; the normal need not be unit
// length unless a caller normalises it.
#pragma once

#include "engine/foundation/math/Vector3.h"

namespace Talvek {

class Ray;

class Plane {
public:
    constexpr Plane() = default;
    // Note the order: the point first, then the normal.
    constexpr Plane(const Vector3& point, const Vector3& normal) : normal_(normal), point_(point) {}

    const Vector3& Normal() const { return normal_; }
    void Normal(const Vector3& normal) { normal_ = normal; }
    const Vector3& Point() const { return point_; }
    void Point(const Vector3& point) { point_ = point; }

    // Divides the normal by its exact length.
    Plane& Normalize() {
        normal_.Normalize();
        return *this;
    }
    Plane Normalized() const { return Plane(*this).Normalize(); }

    // Where the line of the ray meets the plane, behind the ray's start included; false
    // (hit untouched) when the ray runs parallel to the plane.
    bool Intersect(const Ray& ray, Vector3& hit) const;

    // Planes through the origin with the normals (0, 0, 1), (1, 0, 0) and (0, 1, 0).
    static const Plane X;
    static const Plane Y;
    static const Plane Z;

private:
    Vector3 normal_;
    Vector3 point_;
};

}  // namespace Talvek
