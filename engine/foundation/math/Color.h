// A colour of four contiguous floats r, g, b, a (the layout of Vector4), nominally 0..1 but
// never clamped. The default is opaque white.
#pragma once

#include <cstdint>

namespace Talvek {

class Color {
public:
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}

    float R() const { return r; }
    void R(float value) { r = value; }
    float G() const { return g; }
    void G(float value) { g = value; }
    float B() const { return b; }
    void B(float value) { b = value; }
    float A() const { return a; }
    void A(float value) { a = value; }

    // The four channels as one array (r first).
    float (&ColorF32Array())[4] { return *reinterpret_cast<float(*)[4]>(this); }
    const float (&ColorF32Array() const)[4] { return *reinterpret_cast<const float(*)[4]>(this); }

    Color& operator+=(const Color& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    Color& operator-=(const Color& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    Color& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }

    // Premultiplied by alpha and packed with red in the low byte and alpha in the top one;
    // each byte is the truncated product masked to 8 bits (out-of-range channels wrap).
    uint32_t ColorU32() const;
    // Every channel squared, alpha included.
    Color ColorSRGB() const { return {r * r, g * g, b * b, a * a}; }
};

inline Color operator+(Color x, const Color& y) { return x += y; }
inline Color operator-(Color x, const Color& y) { return x -= y; }
inline Color operator-(const Color& c) { return {-c.r, -c.g, -c.b, -c.a}; }
inline Color operator*(float s, Color c) { return c *= s; }
inline Color operator*(Color c, float s) { return c *= s; }

}  // namespace Talvek
