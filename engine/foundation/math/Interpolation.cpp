#include "engine/foundation/math/Interpolation.h"

#include <cmath>

namespace Talvek {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// The sines are taken in double precision, as the curve's published values assume.
float sine(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

}  // namespace

float Interpolation::Bounce(float t) {
    if (t < 0.5f) {
        return (2.0f * t) * (2.0f * t);
    }
    if (t < 0.65f) {
        const float u = 1.0f - (t - 0.5f) / 0.15f;
        return 1.0f - 0.2f * (1.0f - u * u);
    }
    if (t < 0.8f) {
        const float u = (t - 0.65f) / 0.15f;
        return 0.8f + 0.2f * u * u;
    }
    if (t < 0.9f) {
        const float u = 1.0f - (t - 0.8f) / 0.1f;
        return 1.0f - 0.05f * (1.0f - u * u);
    }
    const float u = (t - 0.9f) / 0.1f;
    return 0.95f + 0.05f * u * u;
}

float Interpolation::Overshoot(float t) {
    if (t < 0.5f) {
        return 1.0f + sine(kPi * t - kHalfPi);
    }
    if (t < 0.7f) {
        return 1.0f + 0.2f * sine((t - 0.5f) / 0.2f * kHalfPi);
    }
    return 1.0f + 0.2f * 0.5f * (1.0f + sine((t - 0.7f) / 0.3f * kPi + kHalfPi));
}

}  // namespace Talvek
