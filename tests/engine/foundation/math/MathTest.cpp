#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Random.h"
#include "engine/foundation/math/Vector2.h"
#include "tests/engine/foundation/math/GeometryExpect.h"

namespace Talvek {
namespace {

using Testing::near;

// Seeds of the shared generator whose next draw is 32767 and 0.
constexpr uint32_t kSeedDrawingMax = 0xF01BF641u;
constexpr uint32_t kSeedDrawingZero = 0xA170F641u;

TEST(MathTest, FastRootsAreCloseButApproximate) {
    EXPECT_NE(Math::FastSqrt(4), 2.0f);
    EXPECT_NEAR(Math::FastSqrt(4), 2.0f, 2.0f * 0.002f);
    EXPECT_NEAR(Math::FastInvSqrt(1), 0.99831f, 1e-5f);
    for (float x : {0.01f, 0.5f, 3.0f, 1000.0f, 1e7f}) {
        EXPECT_NEAR(Math::FastSqrt(x) / std::sqrt(x), 1.0f, 0.002f) << x;
    }
}

TEST(MathTest, IntegerRandomExcludesMaxAndEqualEndsDoNotDraw) {
    Random::Shared().Seed(1);
    EXPECT_EQ(Math::Random(5, 5), 5);
    EXPECT_EQ(Math::Random(0, 32768), 41);  // the first draw after seed 1: nothing was used

    bool sawMin = false, sawTop = false;
    for (int i = 0; i < 2000; ++i) {
        const int value = Math::Random(0, 10);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 10);
        sawMin |= value == 0;
        sawTop |= value == 9;
    }
    EXPECT_TRUE(sawMin && sawTop);
    const int wide = Math::Random(INT32_MIN, INT32_MAX);
    EXPECT_LE(wide, INT32_MIN + 32767);
}

TEST(MathTest, FloatRandomReachesBothEndsAndNeverLeavesRange) {
    struct Case {
        float min;
        float max;
    };
    // With a draw of 32767 the second case rounds to just above max before clamping.
    const Case cases[] = {
        {0.0f, 1.0f}, {-9.02006912f, 0.246225297f}, {7.0f, -3.0f}, {-FLT_MAX, FLT_MAX},
        {2.5f, 2.5f},
    };
    for (const Case& c : cases) {
        const float low = std::min(c.min, c.max), high = std::max(c.min, c.max);
        Random::Shared().Seed(kSeedDrawingMax);
        EXPECT_EQ(Math::Random(c.min, c.max), c.max) << c.min << ".." << c.max;
        Random::Shared().Seed(kSeedDrawingZero);
        EXPECT_EQ(Math::Random(c.min, c.max), c.min) << c.min << ".." << c.max;
        for (int i = 0; i < 500; ++i) {
            const float value = Math::Random(c.min, c.max);
            ASSERT_TRUE(value >= low && value <= high) << value;
        }
    }
}

TEST(MathTest, WrapAngleBringsIntoOneTurn) {
    struct Case {
        float radians;
        float expected;
    };
    const Case cases[] = {
        {-0.5f, Math::TAU - 0.5f},
        {Math::TAU, Math::TAU},         // exactly one turn stays
        {Degree(720).Radians(), Math::TAU},
        {1.0f, 1.0f},
        {3 * Math::TAU + 1.0f, 1.0f},
        {-2 * Math::TAU - 1.0f, Math::TAU - 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Math::WrapAngle(Radian(c.radians)).Radians(), c.expected, 1e-5f) << c.radians;
    }
    EXPECT_EQ(Math::WrapAngle(Degree(720)).Radians(), Math::TAU);
    // Far beyond a float's turn resolution the wrap still ends within the turn.
    for (float huge : {1e9f, -1e20f, 3e38f}) {
        const float wrapped = Math::WrapAngle(Radian(huge)).Radians();
        EXPECT_TRUE(wrapped >= 0.0f && wrapped <= Math::TAU) << huge;
    }
}

TEST(MathTest, NearestAngleDifferenceTakesShortWay) {
    struct Case {
        float from;
        float to;
        float expectedDegrees;
    };
    const Case cases[] = {
        {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {-170, 170, -20}, {720, 45, 45},
        {90, 90, 0},
    };
    for (const Case& c : cases) {
        const Radian difference = Math::NearestAngleDifference(Degree(c.from), Degree(c.to));
        EXPECT_NEAR(difference.Degrees(), c.expectedDegrees, 1e-3f) << c.from << " -> " << c.to;
    }
    const float huge = Math::NearestAngleDifference(Radian(1e30f), Radian(0)).Radians();
    EXPECT_TRUE(std::fabs(huge) <= Math::PI);
}

TEST(MathTest, CastEvenOddRoundsByParity) {
    struct Case {
        int n;
        bool odd;
        int expected;
    };
    const Case signedCases[] = {
        {4, true, 5}, {5, true, 5}, {5, false, 4}, {4, false, 4},
        {-3, false, -2}, {-4, true, -3}, {-3, true, -3}, {0, true, 1},
    };
    for (const Case& c : signedCases) {
        EXPECT_EQ(Math::CastEvenOdd(c.n, c.odd), c.expected) << c.n << (c.odd ? " odd" : " even");
    }
    EXPECT_EQ(Math::CastEvenOdd(4u, true), 5u);
    EXPECT_EQ(Math::CastEvenOdd(5u, true), 5u);
    EXPECT_EQ(Math::CastEvenOdd(5u, false), 4u);
    EXPECT_EQ(Math::CastEvenOdd(0u, false), 0u);
}

TEST(MathTest, NearestPointOnSegmentClampsToEnds) {
    const Vector2 a(0, 0), b(10, 0);
    struct Case {
        Vector2 p;
        Vector2 expected;
    };
    const Case cases[] = {
        {{15, 3}, b}, {{-2, -4}, a}, {{4, 3}, {4, 0}}, {{7, -2}, {7, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(Math::NearestPointOnLine(c.p, a, b), c.expected, 0.02f)) << c.p;
    }
    // The ends come back as they are, not recomputed.
    EXPECT_TRUE(near(Math::NearestPointOnLine({15, 3}, a, b), b, 0.0f));
    // A slanted segment: the foot of the perpendicular.
    EXPECT_TRUE(near(Math::NearestPointOnLine({0, 2}, {0, 0}, {2, 2}), Vector2(1, 1), 0.01f));
}

TEST(MathTest, TableTrigonometryFollowsDegrees) {
    EXPECT_EQ(Math::AngleToIndex(Degree(0)), 4096u);
    EXPECT_EQ(Math::AngleToIndex(Degree(-180)), 0u);
    EXPECT_EQ(Math::AngleToIndex(Degree(180)), 0u);
    EXPECT_EQ(Math::AngleToIndex(Degree(360)), 4096u);
    EXPECT_EQ(Math::Sin(Degree(90)), 1.0f);
    EXPECT_EQ(Math::Cos(Degree(0)), 1.0f);

    // One step is 360/8192 degrees; the whole and fractional parts each truncate once.
    const float tolerance = 2.0f * Math::TAU / Math::TRIG_STEPS;
    for (float degrees = -1000.0f; degrees <= 1000.0f; degrees += 7.3f) {
        const float radians = Degree(degrees).Radians();
        EXPECT_LT(Math::AngleToIndex(Degree(degrees)), Math::TRIG_STEPS);
        EXPECT_NEAR(Math::Sin(Degree(degrees)), std::sin(radians), tolerance) << degrees;
        EXPECT_NEAR(Math::Cos(Radian(radians)), std::cos(radians), tolerance) << degrees;
    }
    EXPECT_NEAR(Math::Tan(Degree(45)), 1.0f, 0.002f);
}

}  // namespace
}  // namespace Talvek
