#include <gtest/gtest.h>

#include "engine/foundation/math/Angle.h"

namespace Talvek {
namespace {

float radiansOf(const Angle& angle) { return angle.Radians(); }

TEST(AngleTest, UnitsConvertThroughEitherClass) {
    EXPECT_EQ(Degree(180).Radians(), Math::PI);
    EXPECT_EQ(Radian(Math::PI).Degrees(), 180.0f);
    EXPECT_EQ(radiansOf(Degree(90)), radiansOf(Radian(Math::PI / 2)));

    Degree degrees(10);
    degrees = Radian(Math::PI);
    EXPECT_EQ(degrees.Degrees(), 180.0f);
    Radian radians = Degree(360);
    EXPECT_EQ(radians.Radians(), Math::TAU);
}

}  // namespace
}  // namespace Talvek
