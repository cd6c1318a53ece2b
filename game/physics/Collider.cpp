#include "game/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/math/Math.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/PhysicsBody.h"

using Talvek::Math;
using Talvek::Matrix;
using Talvek::Vector3;

namespace Quillmoor {

bool Collider::Intersects(const Collider&, Vector3*) const { return false; }

Vector3 Collider::Origin() const { return body_->position_ + local_.Position(); }

Matrix Collider::Rotation() const {
    Matrix rotation = local_;
    rotation[0][3] = 0.0f;
    rotation[1][3] = 0.0f;
    rotation[2][3] = 0.0f;
    return rotation;
}

ColliderLine::ColliderLine(float radius, const Vector3& p0, const Vector3& p1, const Matrix& local)
    : Collider(HeightMapCollision::WallBody(),
               std::sqrt(2.0f) * radius + std::max(p0.Length(), p1.Length()), local),
      radius_(radius),
      p0_(p0),
      p1_(p1) {
    const Vector3 perpendicular(-(p1.z - p0.z), 0.0f, p1.x - p0.x);
    if (perpendicular.LengthSquared() > 0.0f) {
        normal_ = perpendicular.Normalized();
    }
}

Vector3 ColliderLine::WorldP0() const {
    Vector3 p = p0_;
    return body_->position_ + local_.Transform(p);
}

Vector3 ColliderLine::WorldP1() const {
    Vector3 p = p1_;
    return body_->position_ + local_.Transform(p);
}

ColliderPlane::ColliderPlane(PhysicsBody* body, const Vector3& p0, const Vector3& p1,
                             const Vector3& p2, const Matrix& local)
    : Collider(body, longestSide_(p0, p1, p2), local),
      p0_(p0),
      p1_(p1),
      p2_(p2),
      normal_(computeNormal_(p0, p1, p2)) {}

Vector3 ColliderPlane::WorldNormal() const {
    Vector3 n = normal_;
    return local_.TransformVector(n);
}

Vector3 ColliderPlane::computeNormal_(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    const Vector3 n = (p1 - p0).Cross(p2 - p0);
    if (n.LengthSquared() < Math::EPSILON) {
        return Vector3::UnitY;
    }
    return n.Normalized();
}

float ColliderPlane::longestSide_(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    return std::max({(p1 - p0).Length(), (p2 - p0).Length(), (p2 - p1).Length()});
}

ColliderTriangle::ColliderTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                   const Matrix& local)
    : Collider(GroundProbe::CellBody(), ColliderPlane::longestSide_(p0, p1, p2), local),
      p0_(p0),
      p1_(p1),
      p2_(p2),
      normal_(ColliderPlane::computeNormal_(p0, p1, p2)) {}

}  // namespace Quillmoor
