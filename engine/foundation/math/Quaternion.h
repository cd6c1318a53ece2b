// A rotation as a quaternion: x, y, z (vector part) then w (scalar part), the layout of a
// Vector4. Products are Hamilton products; Matrix::RotationQuaternion turns one into a
// matrix of the engine's convention. The default is all zeros, not the identity. A plain
// value; nothing guards against zero length.
#pragma once

#include <cmath>

#include "engine/foundation/math/Vector4.h"

namespace Talvek {

class Matrix;

class Quaternion {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    // A turn by angle (radians) about axis (any length).
    Quaternion(const Vector3& axis, float angle) { Rotate(axis, angle); }
    // The same four values seen as a quaternion, and back.
    constexpr explicit Quaternion(const Vector4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
    constexpr Vector4 AsVector4() const { return {x, y, z, w}; }

    // Overwrites this with the turn by angle (radians) about axis.
    Quaternion& Rotate(const Vector3& axis, float angle) {
        Vector4 q;
        *this = Quaternion(Vector4::RotateQuaternion(axis, q, angle));
        return *this;
    }
    // This becomes this * q.
    Quaternion& Rotate(const Quaternion& q) { return *this *= q; }

    Quaternion& operator*=(const Quaternion& q) {
        return *this = Quaternion(Vector4::RotateQuaternion(AsVector4(), q.AsVector4()));
    }
    Quaternion& operator+=(const Quaternion& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternion& operator-=(const Quaternion& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternion& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }

    float Dot(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSquared()); }
    Quaternion& Normalize() { return *this *= 1.0f / Length(); }
    Quaternion Normalized() const { return Quaternion(*this).Normalize(); }
    // Negates the vector part in place (the inverse turn of a unit quaternion).
    Quaternion& Conjugate() {
        x = -x; y = -y; z = -z;
        return *this;
    }

    // The unit axis and the angle (radians) of the turn; undefined for the identity.
    void ToAxisAngle(Vector3& axis, float& angle) const;
    // The textbook rotation for column vectors: the transpose of Matrix::RotationQuaternion.
    void ConvertToMatrix(Matrix& out) const;

    // Spherical interpolation along the shorter arc (as Vector4::Slerp).
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
        return Quaternion(Vector4::Slerp(a.AsVector4(), b.AsVector4(), t));
    }
};

inline Quaternion operator*(Quaternion p, const Quaternion& q) { return p *= q; }
inline Quaternion operator+(Quaternion p, const Quaternion& q) { return p += q; }
inline Quaternion operator-(Quaternion p, const Quaternion& q) { return p -= q; }
inline Quaternion operator*(Quaternion p, float s) { return p *= s; }
inline Quaternion operator*(float s, Quaternion p) { return p *= s; }

}  // namespace Talvek
