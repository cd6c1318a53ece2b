#include "engine/foundation/math/Math.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Random.h"
#include "engine/foundation/math/Vector2.h"

namespace Talvek {

namespace {

constexpr double kDegreesPerStep = 360.0 / Math::TRIG_STEPS;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Entry i holds the function of the degree angle -180 + i * 360 / TRIG_STEPS, converted to
// radians before the call, so index 4096 is exactly 0 degrees and the table is periodic.
template <class Function>
std::array<float, Math::TRIG_STEPS> trigTable(Function function) {
    std::array<float, Math::TRIG_STEPS> table{};
    for (uint32_t i = 0; i < Math::TRIG_STEPS; ++i) {
        const double degrees = -180.0 + i * kDegreesPerStep;
        table[i] = static_cast<float>(function(degrees * kRadiansPerDegree));
    }
    return table;
}

// Past this many turns the subtract-a-turn loops would take too long, or (once TAU is below
// the float's spacing) never end; such angles are first reduced with a remainder.
constexpr float kLoopLimit = 1024.0f * Math::TAU;

}  // namespace

const std::array<float, Math::TRIG_STEPS> Math::SinTable =
    trigTable([](double radians) { return std::sin(radians); });
const std::array<float, Math::TRIG_STEPS> Math::CosTable =
    trigTable([](double radians) { return std::cos(radians); });

int Math::Random(int min, int max) {
    if (min == max) {
        return min;
    }
    // The span in 64 bits: a range wider than int does not overflow.
    const int64_t span = static_cast<int64_t>(max) - min;
    return static_cast<int>(min + Talvek::Random::Shared().Next() % span);
}

float Math::Random(float min, float max) {
    const double unit = Talvek::Random::Shared().Next() / static_cast<double>(Talvek::Random::MAX);
    const double value = unit * (static_cast<double>(max) - min) + min;
    // Rounding to float must not step outside the range.
    const float low = std::min(min, max), high = std::max(min, max);
    return std::clamp(static_cast<float>(value), low, high);
}

Radian Math::WrapAngle(const Angle& angle) {
    float radians = angle.Radians();
    if (std::fabs(radians) > kLoopLimit) {
        radians = std::fmod(radians, TAU);
    }
    while (radians > TAU) {
        radians -= TAU;
    }
    while (radians < 0.0f) {
        radians += TAU;
    }
    return Radian(radians);
}

Radian Math::NearestAngleDifference(const Angle& from, const Angle& to) {
    float start = from.Radians();
    const float end = to.Radians();
    float difference = end - start;
    if (std::fabs(difference) > kLoopLimit) {
        difference = std::fmod(difference, TAU);
        while (std::fabs(difference) > PI) {
            difference += difference > 0.0f ? -TAU : TAU;
        }
        return Radian(difference);
    }
    while (std::fabs(difference) > PI) {
        start += end > start ? TAU : -TAU;
        difference = end - start;
    }
    return Radian(difference);
}

Vector2 Math::NearestPointOnLine(const Vector2& p, const Vector2& a, const Vector2& b) {
    const Vector2 direction = (b - a) / FastSqrt((b - a).LengthSquared());
    if (b.Dot(direction) < p.Dot(direction)) {
        return b;
    }
    if (p.Dot(direction) < a.Dot(direction)) {
        return a;
    }
    Vector2 normal(a.y - b.y, b.x - a.x);
    normal /= FastSqrt(normal.LengthSquared());
    return p - (p - a).Dot(normal) * normal;
}

unsigned int Math::CastEvenOdd(unsigned int n, bool odd) {
    if (odd) {
        return n % 2 == 0 ? n + 1 : n;
    }
    return n - n % 2;
}

int Math::CastEvenOdd(int n, bool odd) {
    const int remainder = n % 2;
    if (odd) {
        return remainder == 0 ? n + 1 : n;
    }
    return n - remainder;
}

uint32_t Math::AngleToIndex(const Angle& angle) {
    const float degrees = angle.Degrees();
    const float whole = std::floor(degrees);
    const float fraction = degrees - whole;
    // The whole degrees folded into -180..179; the remainder keeps them exact and in range.
    int folded = static_cast<int>(std::fmod(whole, 360.0f));
    folded = ((folded + 180) % 360 + 360) % 360 - 180;
    const int wholeSteps = (folded + 180) * static_cast<int>(TRIG_STEPS) / 360;
    const int fractionSteps = static_cast<int>(fraction * TRIG_STEPS / 360.0f);
    return static_cast<uint32_t>(wholeSteps + fractionSteps) & (TRIG_STEPS - 1);
}

float Math::Sin(const Angle& angle) { return SinTable[AngleToIndex(angle)]; }

float Math::Cos(const Angle& angle) { return CosTable[AngleToIndex(angle)]; }

float Math::Tan(const Angle& angle) {
    const uint32_t index = AngleToIndex(angle);
    return SinTable[index] / CosTable[index];
}

}  // namespace Talvek
