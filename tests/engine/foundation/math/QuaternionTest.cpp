#include <gtest/gtest.h>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Quaternion.h"
#include "tests/engine/foundation/math/GeometryExpect.h"

namespace Talvek {
namespace {

using Testing::near;
using Testing::sameRotation;

TEST(QuaternionTest, DefaultIsAllZeros) {
    EXPECT_TRUE(near(Quaternion().AsVector4(), Vector4::Zero, 0.0f));
}

TEST(QuaternionTest, ProductComposesLikeTheMatrices) {
    const Quaternion p(Vector3(1, 2, 3), 0.7f);
    const Quaternion q(Vector3(-2, 0.5f, 1), -1.3f);
    // Engine matrices are transposed rotations, so the product's matrix applies p first.
    EXPECT_TRUE(near(Matrix::RotationQuaternion((p * q).AsVector4()),
                     Matrix::RotationQuaternion(q.AsVector4()) *
                         Matrix::RotationQuaternion(p.AsVector4())));
    Quaternion rotated = p;
    rotated.Rotate(q);
    EXPECT_TRUE(near(rotated.AsVector4(), (p * q).AsVector4(), 0.0f));

    // A quaternion times its conjugate is the identity.
    const Quaternion unit = Quaternion(p).Normalize();
    EXPECT_TRUE(near((unit * Quaternion(unit).Conjugate()).AsVector4(), Vector4::UnitW));
}

TEST(QuaternionTest, AxisAngleRoundTripAndTextbookMatrix) {
    const Quaternion q(Vector3(0, 0, 2), Math::PI / 2);
    Vector3 axis;
    float angle = 0;
    q.ToAxisAngle(axis, angle);
    EXPECT_TRUE(near(axis, Vector3::UnitZ));
    EXPECT_NEAR(angle, Math::PI / 2, 1e-6f);

    // The textbook matrix turns counter-clockwise; the engine's the other way.
    Matrix textbook;
    q.ConvertToMatrix(textbook);
    EXPECT_TRUE(near(textbook * Vector3(1, 0, 0), Vector3(0, 1, 0)));
    EXPECT_TRUE(near(Matrix::RotationQuaternion(q.AsVector4()) * Vector3(1, 0, 0),
                     Vector3(0, -1, 0)));
}

TEST(QuaternionTest, SlerpTakesShorterArcAndBlendsNearlyEqualEnds) {
    const Quaternion identity(0, 0, 0, 1);
    const Quaternion quarter(Vector3::UnitZ, Math::PI / 2);
    EXPECT_TRUE(near(Quaternion::Slerp(identity, quarter, 0.5f).AsVector4(),
                     Quaternion(Vector3::UnitZ, Math::PI / 4).AsVector4()));
    EXPECT_TRUE(near(Quaternion::Slerp(identity, quarter, 1.0f).AsVector4(), quarter.AsVector4()));

    // The negated end is the same rotation: the path goes toward it, not the long way.
    const Quaternion negated = quarter * -1.0f;
    EXPECT_TRUE(sameRotation(Quaternion::Slerp(identity, negated, 0.5f).AsVector4(),
                             Quaternion(Vector3::UnitZ, Math::PI / 4).AsVector4()));
    EXPECT_GT(Quaternion::Slerp(identity, negated, 0.5f).w, 0.0f);

    const Vector4 a(0, 0, 0, 1);
    const Vector4 b = Vector4(0.001f, 0, 0, 1).Normalized();
    const Vector4 blended = Vector4::Slerp(a, b, 0.5f);
    EXPECT_TRUE(near(blended, (a * 0.5f + b * 0.5f).Normalized(), 0.0f));
    EXPECT_NEAR(blended.Length(), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace Talvek
