// A point or direction in space: three contiguous floats x, y, z. A plain value with exact
// length and normalisation; nothing guards against zero length (IsZero is the test).
#pragma once

#include <cmath>
#include <iosfwd>

#include "engine/foundation/math/Math.h"

namespace Talvek {

class Vector3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    float X() const { return x; }
    void X(float value) { x = value; }
    float Y() const { return y; }
    void Y(float value) { y = value; }
    float Z() const { return z; }
    void Z(float value) { z = value; }

    // Component i (0 = x); no bounds test.
    float& operator[](int i) { return reinterpret_cast<float*>(this)[i]; }
    const float& operator[](int i) const { return reinterpret_cast<const float*>(this)[i]; }

    Vector3& operator+=(const Vector3& b) { x += b.x; y += b.y; z += b.z; return *this; }
    Vector3& operator-=(const Vector3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    Vector3& operator*=(const Vector3& b) { x *= b.x; y *= b.y; z *= b.z; return *this; }
    Vector3& operator/=(const Vector3& b) { x /= b.x; y /= b.y; z /= b.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    float Dot(const Vector3& b) const { return x * b.x + y * b.y + z * b.z; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSquared()); }
    Vector3& Normalize() { return *this /= Length(); }
    Vector3 Normalized() const { return Vector3(*this).Normalize(); }

    Vector3 Cross(const Vector3& b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    // True when every component lies strictly within -EPSILON..EPSILON.
    bool IsZero() const {
        return std::fabs(x) < Math::EPSILON && std::fabs(y) < Math::EPSILON &&
               std::fabs(z) < Math::EPSILON;
    }

    static const Vector3 Zero;
    static const Vector3 UnitX;
    static const Vector3 UnitY;
    static const Vector3 UnitZ;
};

inline Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
inline Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
inline Vector3 operator*(Vector3 a, const Vector3& b) { return a *= b; }
inline Vector3 operator/(Vector3 a, const Vector3& b) { return a /= b; }
inline Vector3 operator*(Vector3 a, float s) { return a *= s; }
inline Vector3 operator/(Vector3 a, float s) { return a /= s; }
inline Vector3 operator*(float s, Vector3 a) { return a *= s; }
// Every component c replaced by s / c.
inline Vector3 operator/(float s, const Vector3& a) { return {s / a.x, s / a.y, s / a.z}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }

// Writes "(x, y, z)" in the stream's float format.
std::ostream& operator<<(std::ostream& out, const Vector3& v);

}  // namespace Talvek
