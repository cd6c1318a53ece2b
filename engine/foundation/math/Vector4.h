// Four contiguous floats x, y, z, w: a homogeneous point, a plane (a, b, c, d) or a
// quaternion (vector part first, scalar last). A plain value with exact length; the
// quaternion operations here are the ones Quaternion and Matrix build on. Rotations follow
// the engine's convention: a positive angle turns clockwise seen from the tip of the axis.
#pragma once

#include <cmath>
#include <iosfwd>

#include "engine/foundation/math/Vector3.h"

namespace Talvek {

class Vector4 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr Vector4(const Vector3& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}

    float X() const { return x; }
    void X(float value) { x = value; }
    float Y() const { return y; }
    void Y(float value) { y = value; }
    float Z() const { return z; }
    void Z(float value) { z = value; }
    float W() const { return w; }
    void W(float value) { w = value; }

    // Component i (0 = x); no bounds test.
    float& operator[](int i) { return reinterpret_cast<float*>(this)[i]; }
    const float& operator[](int i) const { return reinterpret_cast<const float*>(this)[i]; }

    Vector4& operator+=(const Vector4& b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
    Vector4& operator-=(const Vector4& b) { x -= b.x; y -= b.y; z -= b.z; w -= b.w; return *this; }
    Vector4& operator*=(const Vector4& b) { x *= b.x; y *= b.y; z *= b.z; w *= b.w; return *this; }
    Vector4& operator/=(const Vector4& b) { x /= b.x; y /= b.y; z /= b.z; w /= b.w; return *this; }
    Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Vector4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }

    float Dot(const Vector4& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSquared()); }
    Vector4& Normalize() { return *this /= Length(); }
    Vector4 Normalized() const { return Vector4(*this).Normalize(); }

    // Cross product of the x, y, z parts; w of the result is 0.
    Vector4 Cross(const Vector4& b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x, 0.0f};
    }
    // In place: x, y, z divided by w, then w = 1.
    Vector4& Project() {
        x /= w; y /= w; z /= w;
        w = 1.0f;
        return *this;
    }

    // The quaternion of the Euler angles (x, y, z) in degrees, such that its matrix equals
    // Matrix::RotationEuler of the same angles.
    static Vector4 EulerToQuaternion(const Vector3& degrees);
    // The Euler angles in degrees of a unit quaternion. Within about 3.6 degrees of a pole
    // x snaps to +-90, the whole turn about the vertical goes into y and z is 0.
    static Vector3 QuaternionToEuler(const Vector4& q);
    // The quaternion of a turn by angle (radians) about axis (any length); writes out and
    // returns it.
    static Vector4 RotateQuaternion(const Vector3& axis, Vector4& out, float angle);
    // Hamilton product p * q.
    static Vector4 RotateQuaternion(const Vector4& p, const Vector4& q) {
        return {p.w * q.x + q.w * p.x + p.y * q.z - p.z * q.y,
                p.w * q.y + q.w * p.y + p.z * q.x - p.x * q.z,
                p.w * q.z + q.w * p.z + p.x * q.y - p.y * q.x,
                p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
    }
    // Spherical interpolation along the shorter arc; nearly equal ends blend linearly and
    // renormalise.
    static Vector4 Slerp(const Vector4& a, const Vector4& b, float t);

    static const Vector4 Zero;
    static const Vector4 UnitX;
    static const Vector4 UnitY;
    static const Vector4 UnitZ;
    static const Vector4 UnitW;
};

inline Vector4 operator+(Vector4 a, const Vector4& b) { return a += b; }
inline Vector4 operator-(Vector4 a, const Vector4& b) { return a -= b; }
inline Vector4 operator*(Vector4 a, const Vector4& b) { return a *= b; }
inline Vector4 operator/(Vector4 a, const Vector4& b) { return a /= b; }
inline Vector4 operator*(Vector4 a, float s) { return a *= s; }
inline Vector4 operator/(Vector4 a, float s) { return a /= s; }
inline Vector4 operator*(float s, Vector4 a) { return a *= s; }
// Every component c replaced by s / c.
inline Vector4 operator/(float s, const Vector4& a) {
    return {s / a.x, s / a.y, s / a.z, s / a.w};
}
inline Vector4 operator-(const Vector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }

// Writes "(x, y, z, w)" in the stream's float format.
std::ostream& operator<<(std::ostream& out, const Vector4& v);

}  // namespace Talvek
