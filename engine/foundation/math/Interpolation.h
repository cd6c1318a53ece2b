// Easing curves for movement, fades and interface animation: each maps the progress t
// (0 at the start, 1 at the end) to the eased progress. None clamps its input.
#pragma once

namespace Talvek {

class Interpolation {
public:
    static float Linear(float t) { return t; }
    static float EaseSquareIn(float t) { return t * t; }
    static float EaseSquareOut(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }
    static float EaseSquareInOut(float t) {
        if (t < 0.5f) {
            return 0.5f * (2.0f * t) * (2.0f * t);
        }
        const float u = 1.0f - 2.0f * (t - 0.5f);
        return 0.5f * (1.0f - u * u) + 0.5f;
    }
    static float EaseCubicIn(float t) { return t * t * t; }
    static float EaseCubicOut(float t) {
        const float u = 1.0f - t;
        return 1.0f - u * u * u;
    }
    static float EaseCubicInOut(float t) {
        if (t < 0.5f) {
            const float u = 2.0f * t;
            return 0.5f * u * u * u;
        }
        const float u = 1.0f - 2.0f * (t - 0.5f);
        return 0.5f * (1.0f - u * u * u) + 0.5f;
    }
    // Reaches 1 at 0.5, drops to 0.8 at 0.65, back to 1 at 0.8, 0.95 at 0.9, 1 at 1.
    static float Bounce(float t);
    // Reaches 1 at 0.5, peaks at 1.2 at 0.7 and settles to 1 at 1.
    static float Overshoot(float t);
};

}  // namespace Talvek
