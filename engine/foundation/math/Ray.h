// A ray: Position then Direction, each a Vector3; the direction need not be unit length.
// A plain value used for picking and intersection tests.
#pragma once

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"

namespace Talvek {

class Matrix;

class Ray {
public:
    constexpr Ray() = default;
    constexpr Ray(const Vector3& position, const Vector3& direction)
        : position_(position), direction_(direction) {}

    const Vector3& Position() const { return position_; }
    void Position(const Vector3& position) { position_ = position; }
    const Vector3& Direction() const { return direction_; }
    void Direction(const Vector3& direction) { direction_ = direction; }

    // The ray from a toward b: direction b - a (not normalised).
    static Ray FromPoints(const Vector3& a, const Vector3& b) { return {a, b - a}; }
    // The picking ray through a point in normalised device coordinates, for a camera with
    // the given view-to-world matrix (its world transform) and projection. It starts at view
    // depth 0.1 and its direction reaches depth 10 (not normalised).
    static Ray FromProjection(const Matrix& viewToWorld, const Matrix& projection,
                              const Vector2& point);

    // Divides the direction by its exact length.
    Ray& Normalize() {
        direction_.Normalize();
        return *this;
    }
    Ray Normalized() const { return Ray(*this).Normalize(); }

private:
    Vector3 position_;
    Vector3 direction_;
};

}  // namespace Talvek
