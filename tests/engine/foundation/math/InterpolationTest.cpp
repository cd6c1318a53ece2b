#include <gtest/gtest.h>

#include "engine/foundation/math/Interpolation.h"

namespace Talvek {
namespace {

using Curve = float (*)(float);

TEST(InterpolationTest, CurvesTakeTheirPublishedValues) {
    struct Case {
        const char* name;
        Curve curve;
        float t;
        float expected;
    };
    const Case cases[] = {
        {"linear", Interpolation::Linear, 0.3f, 0.3f},
        {"square in", Interpolation::EaseSquareIn, 0.5f, 0.25f},
        {"square out", Interpolation::EaseSquareOut, 0.5f, 0.75f},
        {"square in-out", Interpolation::EaseSquareInOut, 0.25f, 0.125f},
        {"square in-out", Interpolation::EaseSquareInOut, 0.5f, 0.5f},
        {"square in-out", Interpolation::EaseSquareInOut, 0.75f, 0.875f},
        {"cubic in", Interpolation::EaseCubicIn, 0.5f, 0.125f},
        {"cubic out", Interpolation::EaseCubicOut, 0.5f, 0.875f},
        {"cubic in-out", Interpolation::EaseCubicInOut, 0.25f, 0.0625f},
        {"cubic in-out", Interpolation::EaseCubicInOut, 0.75f, 0.9375f},
        {"bounce", Interpolation::Bounce, 0.25f, 0.25f},
        {"bounce", Interpolation::Bounce, 0.5f, 1.0f},
        {"bounce", Interpolation::Bounce, 0.65f, 0.8f},
        {"bounce", Interpolation::Bounce, 0.8f, 1.0f},
        {"bounce", Interpolation::Bounce, 0.9f, 0.95f},
        {"overshoot", Interpolation::Overshoot, 0.25f, 0.29289f},
        {"overshoot", Interpolation::Overshoot, 0.5f, 1.0f},
        {"overshoot", Interpolation::Overshoot, 0.7f, 1.2f},
        {"overshoot", Interpolation::Overshoot, 0.85f, 1.1f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve(c.t), c.expected, 1e-5f) << c.name << " at " << c.t;
    }
}

TEST(InterpolationTest, EveryCurveRunsFromZeroToOne) {
    const Curve curves[] = {
        Interpolation::Linear,         Interpolation::EaseSquareIn,  Interpolation::EaseSquareOut,
        Interpolation::EaseSquareInOut, Interpolation::EaseCubicIn,  Interpolation::EaseCubicOut,
        Interpolation::EaseCubicInOut, Interpolation::Bounce,        Interpolation::Overshoot,
    };
    for (Curve curve : curves) {
        EXPECT_NEAR(curve(0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(curve(1.0f), 1.0f, 1e-6f);
    }
}

TEST(InterpolationTest, BounceAndOvershootAreContinuousAtTheirSeams) {
    for (float seam : {0.5f, 0.65f, 0.8f, 0.9f}) {
        EXPECT_NEAR(Interpolation::Bounce(seam - 1e-4f), Interpolation::Bounce(seam), 2e-3f) << seam;
    }
    for (float seam : {0.5f, 0.7f}) {
        EXPECT_NEAR(Interpolation::Overshoot(seam - 1e-4f), Interpolation::Overshoot(seam), 2e-3f)
            << seam;
    }
}

}  // namespace
}  // namespace Talvek
