// The engine's numeric constants and small numeric helpers: fast square roots, random
// draws, angle wrapping, parity rounding and table trigonometry. Static members only; no
// operation reports failure or guards against division by zero. Random draws come from
// the engine's shared generator (Random), so any thread may call them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace Talvek {

class Angle;
class Radian;
class Vector2;

class Math {
public:
    static constexpr float PI = 3.1415927f;        // 0x40490FDB
    static constexpr float TAU = 6.2831855f;       // 0x40C90FDB, two pi
    static constexpr float EPSILON = 0.0001f;      // 0x38D1B717, the engine's tolerance
    static constexpr uint32_t TRIG_STEPS = 8192;

    // Sine and cosine of the degree angle -180 + i * 360 / TRIG_STEPS; index 4096 is 0 degrees.
    static const std::array<float, TRIG_STEPS> SinTable;
    static const std::array<float, TRIG_STEPS> CosTable;

    // Approximate 1/sqrt(x): the bit-level first guess and one Newton step (error below 0.2 %).
    // Meaningless for 0 and negative x.
    static float FastInvSqrt(float x) {
        const int32_t i = std::bit_cast<int32_t>(x);
        const float y = std::bit_cast<float>(0x5F3759DF - (i >> 1));
        return y * (1.5f - 0.5f * x * y * y);
    }
    // Approximate sqrt(x) as the reciprocal of FastInvSqrt.
    static float FastSqrt(float x) { return 1.0f / FastInvSqrt(x); }

    // min when min equals max (the generator does not advance); otherwise
    // min + r mod (max - min) with r in 0..32767, so max itself is never drawn.
    static int Random(int min, int max);
    // A uniform draw r / 32767 between min and max; both ends can occur and the result
    // never leaves the range (either order of the ends).
    static float Random(float min, float max);

    // The angle in radians brought into 0..TAU (exactly TAU stays TAU).
    static Radian WrapAngle(const Angle& angle);
    // to - from brought into -PI..PI: the shortest turn from one angle to the other.
    static Radian NearestAngleDifference(const Angle& from, const Angle& to);
    // The point of the segment a..b nearest to p (a must differ from b).
    static Vector2 NearestPointOnLine(const Vector2& p, const Vector2& a, const Vector2& b);

    // odd: n, or n + 1 when n is even; otherwise the even number at or below n.
    static unsigned int CastEvenOdd(unsigned int n, bool odd);
    // odd: n + 1 when n is even, else n; otherwise n minus its truncated remainder of 2
    // (negative odd numbers move up toward zero).
    static int CastEvenOdd(int n, bool odd);

    // The table index of an angle: 4096 at 0 degrees, one step per 360/8192 degrees,
    // always within the tables.
    static uint32_t AngleToIndex(const Angle& angle);
    // Table sine, cosine and tangent of an angle (resolution 360/8192 degrees).
    static float Sin(const Angle& angle);
    static float Cos(const Angle& angle);
    static float Tan(const Angle& angle);
};

}  // namespace Talvek
