#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"
#include "tests/engine/foundation/math/GeometryExpect.h"

namespace Talvek {
namespace {

using Testing::near;

TEST(VectorTest, DefaultsAreZeroAndComponentsIndexInOrder) {
    EXPECT_TRUE(near(Vector2(), Vector2::Zero, 0.0f));
    EXPECT_TRUE(near(Vector3(), Vector3::Zero, 0.0f));
    EXPECT_TRUE(near(Vector4(), Vector4::Zero, 0.0f));

    Vector4 v(1, 2, 3, 4);
    v[2] = 7;
    EXPECT_EQ(v.Z(), 7.0f);
    EXPECT_EQ(v[3], 4.0f);
    EXPECT_TRUE(near(Vector4(Vector3(1, 2, 3), 9), Vector4(1, 2, 3, 9), 0.0f));
}

TEST(VectorTest, ScalarOverVectorIsComponentReciprocal) {
    EXPECT_TRUE(near(2.0f / Vector2(4, 8), Vector2(0.5f, 0.25f), 0.0f));
    EXPECT_TRUE(near(Vector2(4, 8) / 2.0f, Vector2(2, 4), 0.0f));
    EXPECT_TRUE(near(1.0f / Vector3(2, 4, -8), Vector3(0.5f, 0.25f, -0.125f), 0.0f));
    EXPECT_TRUE(near(4.0f / Vector4(1, 2, 4, 8), Vector4(4, 2, 1, 0.5f), 0.0f));
    EXPECT_TRUE(near(Vector3(1, 2, 3) * Vector3(2, 3, 4), Vector3(2, 6, 12), 0.0f));
}

TEST(VectorTest, PlaneLengthIsApproximateSpaceLengthsExact) {
    const float planar = Vector2(3, 4).Length();
    EXPECT_NE(planar, 5.0f);
    EXPECT_NEAR(planar, 5.0f, 5.0f * 0.002f);
    EXPECT_NEAR(Vector2(3, 4).Normalized().Length(), 1.0f, 0.004f);

    EXPECT_EQ(Vector3(3, 4, 0).Length(), 5.0f);
    EXPECT_EQ(Vector4(0, 3, 0, 4).Length(), 5.0f);
    EXPECT_TRUE(near(Vector3(0, 0, 9).Normalized(), Vector3::UnitZ, 0.0f));
}

TEST(VectorTest, IsZeroIsStrictAtTolerance) {
    struct Case {
        Vector3 v;
        bool zero;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},
        {{0.00009f, 0, 0}, true},
        {{0.0001f, 0, 0}, false},
        {{0, -0.0001f, 0}, false},
        {{0, 0, -0.00009f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.IsZero(), c.zero) << c.v;
    }
}

TEST(VectorTest, CrossProductsAndProjection) {
    EXPECT_TRUE(near(Vector3::UnitX.Cross(Vector3::UnitY), Vector3::UnitZ, 0.0f));
    EXPECT_TRUE(near(Vector3::UnitY.Cross(Vector3::UnitX), -Vector3::UnitZ, 0.0f));
    EXPECT_TRUE(near(Vector4(0, 1, 0, 5).Cross(Vector4(0, 0, 1, 7)), Vector4(1, 0, 0, 0), 0.0f));

    Vector4 p(2, 4, 6, 2);
    p.Project();
    EXPECT_TRUE(near(p, Vector4(1, 2, 3, 1), 0.0f));
}

TEST(VectorTest, NegationFlipsSignOfZero) {
    const Vector3 negated = -Vector3::Zero;
    EXPECT_TRUE(std::signbit(negated.x) && std::signbit(negated.y) && std::signbit(negated.z));
}

TEST(VectorTest, StreamOutputListsComponents) {
    std::ostringstream out;
    out << Vector2(1, 2) << ' ' << Vector3(1, 2.5f, 3) << ' ' << Vector4(1, 2, 3, -4);
    EXPECT_EQ(out.str(), "(1, 2) (1, 2.5, 3) (1, 2, 3, -4)");
}

}  // namespace
}  // namespace Talvek
