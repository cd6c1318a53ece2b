#include <gtest/gtest.h>

#include "engine/foundation/math/Matrix.h"
#include "tests/engine/foundation/math/GeometryExpect.h"

namespace Talvek {
namespace {

using Testing::near;
using Testing::sameRotation;

Matrix eulerMatrix(const Vector3& degrees) {
    return Matrix::RotationEuler(Degree(degrees.x), Degree(degrees.y), Degree(degrees.z));
}

TEST(MatrixTest, DefaultIsIdentityAndRowsAreStoredInOrder) {
    EXPECT_TRUE(near(Matrix(), Matrix::Identity, 0.0f));
    const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Matrix m(values);
    EXPECT_EQ(m[0][3], 4.0f);
    EXPECT_EQ(m[2][1], 10.0f);
    EXPECT_TRUE(near(m.Position(), Vector3(4, 8, 12), 0.0f));
    EXPECT_EQ(m.Transposed()[0][3], 13.0f);
}

TEST(MatrixTest, RotationsTurnClockwiseSeenFromAxisTip) {
    struct Case {
        Vector3 axis;
        Vector3 point;
        Vector3 expected;
    };
    const Case cases[] = {
        {Vector3::UnitZ, {1, 0, 0}, {0, -1, 0}},
        {Vector3::UnitX, {0, 1, 0}, {0, 0, -1}},
        {Vector3::UnitY, {0, 0, 1}, {-1, 0, 0}},
        {Vector3(0, 0, 5), {0, 1, 0}, {1, 0, 0}},  // the axis is normalised first
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(Matrix::RotationAxisAngle(c.axis, Degree(90)) * c.point, c.expected))
            << "axis " << c.axis;
    }
    // The plane rotation alone turns counter-clockwise.
    EXPECT_TRUE(near(Matrix::Rotation2D(Degree(90)) * Vector2(1, 0), Vector2(0, 1)));
}

TEST(MatrixTest, EulerRotationAppliesZThenXThenY) {
    // Z turns x to -y, which Y leaves alone; Y first would have sent x to z.
    EXPECT_TRUE(near(eulerMatrix({0, 90, 90}) * Vector3(1, 0, 0), Vector3(0, -1, 0)));
    // X turns y to -z, then Y turns -z to x.
    EXPECT_TRUE(near(eulerMatrix({90, 90, 0}) * Vector3(0, 1, 0), Vector3(1, 0, 0)));
}

TEST(MatrixTest, EulerQuaternionAndMatrixAgree) {
    // Within about 3.6 degrees of a pole the way back snaps x to +-90, so the table keeps
    // its near-pole cases outside that band and its pole cases on the poles.
    const Vector3 cases[] = {
        {23, -51, 77}, {0, 0, 0},    {10, 20, 30},  {-45, 170, -120}, {86, 10, 5},
        {90, 40, 0},   {-90, 30, 0}, {90, -20, 35}, {-90, 15, 60},    {0, 180, 0},
    };
    for (const Vector3& angles : cases) {
        const Vector4 q = Vector4::EulerToQuaternion(angles);
        EXPECT_NEAR(q.Length(), 1.0f, 1e-6f) << angles;
        EXPECT_TRUE(near(Matrix::RotationQuaternion(q), eulerMatrix(angles))) << angles;

        // Back to angles: the same rotation, even where the poles fold Z into Y.
        const Vector3 back = Vector4::QuaternionToEuler(q);
        EXPECT_TRUE(near(eulerMatrix(back), eulerMatrix(angles), 2e-5f)) << angles << " -> " << back;
        EXPECT_TRUE(sameRotation(Vector4::EulerToQuaternion(back), q, 2e-5f)) << angles;
    }
    EXPECT_TRUE(near(Vector4::QuaternionToEuler(Vector4::EulerToQuaternion({23, -51, 77})),
                     Vector3(23, -51, 77), 1e-3f));
}

TEST(MatrixTest, NearPoleEulerSnapsToNinety) {
    const Vector3 angles = Vector4::QuaternionToEuler(Vector4::EulerToQuaternion({89.9f, 0, 0}));
    EXPECT_EQ(angles.x, 90.0f);
    EXPECT_EQ(angles.z, 0.0f);
    EXPECT_NEAR(angles.y, 0.0f, 1e-4f);
    const Vector3 south = Vector4::QuaternionToEuler(Vector4::EulerToQuaternion({-89.9f, 25, 0}));
    EXPECT_EQ(south.x, -90.0f);
    EXPECT_NEAR(south.y, 25.0f, 0.1f);
}

TEST(MatrixTest, DecomposeRecoversTranslationRotationAndScale) {
    struct Case {
        Vector3 translation;
        Vector3 eulerDegrees;
        Vector3 scale;
    };
    // The 180-degree turns drive each branch of the quaternion extraction.
    const Case cases[] = {
        {{1, 2, 3}, {23, -51, 77}, {2, 3, 4}},
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {{-5, 0, 9}, {180, 0, 0}, {0.5f, 1, 2}},
        {{0, 7, 0}, {0, 180, 0}, {1, 2, 1}},
        {{3, 3, 3}, {0, 0, 180}, {4, 1, 0.25f}},
        {{1, -1, 1}, {90, 0, 0}, {1, 1, 1}},
        {{0, 0, 0}, {10, 170, -100}, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        const Vector4 q = Vector4::EulerToQuaternion(c.eulerDegrees);
        const Matrix m = Matrix::Translation(c.translation) * Matrix::RotationQuaternion(q) *
                         Matrix::Scale(c.scale);
        Vector3 t, s;
        Vector4 r;
        m.Decompose(t, r, s);
        EXPECT_TRUE(near(t, c.translation)) << c.eulerDegrees;
        EXPECT_TRUE(sameRotation(r, q, 1e-5f)) << c.eulerDegrees;
        EXPECT_TRUE(near(s, c.scale, 1e-5f)) << c.eulerDegrees;
    }
}

TEST(MatrixTest, DecomposeOfMirrorGivesAllScalesNegative) {
    const Vector4 q = Vector4::EulerToQuaternion({30, 40, 50});
    const Matrix m = Matrix::Translation(1, 2, 3) * Matrix::RotationQuaternion(q) *
                     Matrix::Scale(-2, 3, 4);
    Vector3 t, s;
    Vector4 r;
    m.Decompose(t, r, s);
    EXPECT_LT(s.x, 0.0f);
    EXPECT_LT(s.y, 0.0f);
    EXPECT_LT(s.z, 0.0f);
    EXPECT_TRUE(near(s, Vector3(-2, -3, -4), 1e-5f));
    EXPECT_NEAR(r.Length(), 1.0f, 1e-5f);
    EXPECT_TRUE(near(Matrix::Translation(t) * Matrix::RotationQuaternion(r) * Matrix::Scale(s), m,
                     1e-5f));
}

TEST(MatrixTest, InversesUndoTheirTransforms) {
    const Matrix rotation = Matrix::RotationEuler(Degree(20), Degree(-35), Degree(110));
    const Matrix rigid = Matrix::Translation(4, -2, 7) * rotation;
    const Matrix scaled = rigid * Matrix::Scale(2, 0.5f, 3);
    const Matrix general = Matrix::PerspectiveFOV(Degree(60), 1.5f, 0.5f, 50) * scaled;

    EXPECT_TRUE(near(general * general.Inversed(), Matrix::Identity, 1e-5f));
    EXPECT_TRUE(near(scaled.AffineInversed() * scaled, Matrix::Identity, 1e-5f));
    EXPECT_TRUE(near(rigid.AffineOrthoInversed() * rigid, Matrix::Identity, 1e-5f));
    EXPECT_TRUE(near(scaled.Inversed(), scaled.AffineInversed(), 1e-5f));
    EXPECT_NEAR(scaled.Determinant(), 3.0f, 1e-5f);
}

TEST(MatrixTest, ProductAppliesRightFactorFirst) {
    const Matrix m = Matrix::Translation(10, 0, 0) * Matrix::Scale(2, 2, 2);
    EXPECT_TRUE(near(m * Vector3(1, 1, 1), Vector3(12, 2, 2)));
    Vector3 direction(1, 1, 1);
    EXPECT_TRUE(near(m.TransformVector(direction), Vector3(2, 2, 2)));
    EXPECT_TRUE(near(m * Vector2(1, 1), Vector2(12, 2)));
    EXPECT_TRUE(near(m * Vector4(1, 1, 1, 0), Vector4(2, 2, 2, 0)));
}

// The depth a view-space point gets after the projection and the division by w.
float projectedDepth(const Matrix& projection, const Vector3& point) {
    Vector4 clip = projection * Vector4(point, 1);
    return clip.Project().z;
}

TEST(MatrixTest, ProjectionsMapNearAndFarToDepthZeroAndOne) {
    struct Case {
        const char* name;
        Matrix projection;
        float near;
        float far;
    };
    const Case cases[] = {
        {"fov", Matrix::PerspectiveFOV(Degree(90), 1, 1, 100), 1, 100},
        {"fov wide", Matrix::PerspectiveFOV(Degree(70), 16.0f / 9.0f, 0.1f, 1000), 0.1f, 1000},
        {"asymmetric", Matrix::PerspectiveAssymetric(0.3f, -0.2f, 2, 1.5f, 0.5f, 80), 0.5f, 80},
        {"ortho", Matrix::Ortho(20, 10, 2, 30), 2, 30},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(projectedDepth(c.projection, {0.1f, 0.1f, c.near}), 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(projectedDepth(c.projection, {0.1f, 0.1f, c.far}), 1.0f, 1e-5f) << c.name;
    }
}

TEST(MatrixTest, ProjectionsPutTheViewEdgesOnTheClipEdges) {
    // 90 degrees at aspect 2: at depth 10 the view spans y -10..10 and x -20..20.
    Vector4 corner = Matrix::PerspectiveFOV(Degree(90), 2, 1, 100) * Vector4(20, 10, 10, 1);
    corner.Project();
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);

    // The off-centre window's right edge at the near plane lies at offset + width / 2.
    Vector4 edge = Matrix::PerspectiveAssymetric(0.3f, -0.2f, 2, 1.5f, 0.5f, 80) *
                   Vector4(1.3f, -0.95f, 0.5f, 1);
    EXPECT_TRUE(near(edge.Project(), Vector4(1, -1, 0, 1), 1e-5f));

    Vector4 orthoCorner = Matrix::Ortho(20, 10, 2, 30) * Vector4(10, -5, 16, 1);
    EXPECT_TRUE(near(orthoCorner, Vector4(1, -1, 0.5f, 1), 1e-5f));
}

TEST(MatrixTest, LookAtBuildsLeftHandedView) {
    const Matrix view = Matrix::LookAt({0, 0, -5}, Vector3::Zero, Vector3::UnitY);
    EXPECT_TRUE(near(view * Vector3(0, 0, -5), Vector3::Zero));
    EXPECT_TRUE(near(view * Vector3::Zero, Vector3(0, 0, 5)));
    EXPECT_TRUE(near(view * Vector3(1, 0, 0), Vector3(1, 0, 5)));

    // Looking down +x: world -z is the view's right, world +y stays up.
    const Matrix side = Matrix::LookAt({2, 0, 0}, {3, 0, 0}, Vector3::UnitY);
    EXPECT_TRUE(near(side * Vector3(2, 1, -1), Vector3(1, 1, 0)));
}

}  // namespace
}  // namespace Talvek
