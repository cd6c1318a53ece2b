// A point or direction in the plane: two contiguous floats x, y. A plain value.
// Length and normalisation use the fast square root (relative error below 0.2 %); the
// 3- and 4-component vectors stay exact. Nothing guards against division by zero.
#pragma once

#include <iosfwd>

#include "engine/foundation/math/Math.h"

namespace Talvek {

class Vector2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    float X() const { return x; }
    void X(float value) { x = value; }
    float Y() const { return y; }
    void Y(float value) { y = value; }

    // Component i (0 = x); no bounds test.
    float& operator[](int i) { return reinterpret_cast<float*>(this)[i]; }
    const float& operator[](int i) const { return reinterpret_cast<const float*>(this)[i]; }

    Vector2& operator+=(const Vector2& b) { x += b.x; y += b.y; return *this; }
    Vector2& operator-=(const Vector2& b) { x -= b.x; y -= b.y; return *this; }
    Vector2& operator*=(const Vector2& b) { x *= b.x; y *= b.y; return *this; }
    Vector2& operator/=(const Vector2& b) { x /= b.x; y /= b.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2& operator/=(float s) { x /= s; y /= s; return *this; }

    float Dot(const Vector2& b) const { return x * b.x + y * b.y; }
    float LengthSquared() const { return Dot(*this); }
    // Approximate length (fast square root).
    float Length() const { return Math::FastSqrt(LengthSquared()); }
    // Divides by the approximate length, in place.
    Vector2& Normalize() { return *this /= Length(); }
    Vector2 Normalized() const { return Vector2(*this).Normalize(); }

    static const Vector2 Zero;
    static const Vector2 UnitX;
    static const Vector2 UnitY;
};

inline Vector2 operator+(Vector2 a, const Vector2& b) { return a += b; }
inline Vector2 operator-(Vector2 a, const Vector2& b) { return a -= b; }
inline Vector2 operator*(Vector2 a, const Vector2& b) { return a *= b; }
inline Vector2 operator/(Vector2 a, const Vector2& b) { return a /= b; }
inline Vector2 operator*(Vector2 a, float s) { return a *= s; }
inline Vector2 operator/(Vector2 a, float s) { return a /= s; }
inline Vector2 operator*(float s, Vector2 a) { return a *= s; }
// Every component c replaced by s / c.
inline Vector2 operator/(float s, const Vector2& a) { return {s / a.x, s / a.y}; }
inline Vector2 operator-(const Vector2& a) { return {-a.x, -a.y}; }

// Writes "(x, y)" in the stream's float format.
std::ostream& operator<<(std::ostream& out, const Vector2& v);

}  // namespace Talvek
