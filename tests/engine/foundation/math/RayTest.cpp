#include <gtest/gtest.h>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Plane.h"
#include "engine/foundation/math/Ray.h"
#include "tests/engine/foundation/math/GeometryExpect.h"

namespace Talvek {
namespace {

using Testing::near;

TEST(RayTest, FromPointsKeepsTheSpanUntilNormalised) {
    const Ray ray = Ray::FromPoints({1, 2, 3}, {1, 2, 7});
    EXPECT_TRUE(near(ray.Direction(), Vector3(0, 0, 4), 0.0f));
    EXPECT_TRUE(near(ray.Normalized().Direction(), Vector3::UnitZ, 0.0f));
    EXPECT_TRUE(near(ray.Normalized().Position(), Vector3(1, 2, 3), 0.0f));
}

TEST(RayTest, PickingRayProjectsBackOntoItsPoint) {
    const Matrix projection = Matrix::PerspectiveFOV(Degree(60), 1.5f, 0.1f, 100);
    const Matrix cameraWorld =
        Matrix::Translation(3, 1, -4) * Matrix::RotationEuler(Degree(10), Degree(30), Degree(0));
    const Matrix view = cameraWorld.AffineOrthoInversed();

    const Vector2 points[] = {{0, 0}, {0.5f, -0.25f}, {-1, 1}, {0.9f, 0.9f}};
    for (const Vector2& point : points) {
        const Ray ray = Ray::FromProjection(cameraWorld, projection, point);
        for (float t : {0.0f, 0.3f, 1.0f}) {
            Vector4 clip = projection * (view * Vector4(ray.Position() + ray.Direction() * t, 1));
            clip.Project();
            EXPECT_TRUE(near(Vector2(clip.x, clip.y), point, 1e-4f)) << point << " at " << t;
        }
    }
    // Through the centre: from view depth 0.1 to depth 10 along the camera's forward axis.
    const Ray centre = Ray::FromProjection(Matrix::Identity, projection, {0, 0});
    EXPECT_TRUE(near(centre.Position(), Vector3(0, 0, 0.1f)));
    EXPECT_TRUE(near(centre.Direction(), Vector3(0, 0, 9.9f), 1e-5f));
}

TEST(PlaneTest, RayMeetsPlaneAheadOrBehindButNotParallel) {
    const Plane floor(Vector3(0, 2, 0), Vector3(0, 3, 0));
    struct Case {
        const char* name;
        Ray ray;
        bool hits;
        Vector3 hit;
    };
    const Case cases[] = {
        {"down onto it", {{1, 5, 1}, {0, -1, 0}}, true, {1, 2, 1}},
        {"slanted", {{0, 4, 0}, {1, -1, 0}}, true, {2, 2, 0}},
        {"pointing away", {{1, 5, 1}, {0, 1, 0}}, true, {1, 2, 1}},
        {"parallel", {{0, 5, 0}, {1, 0, 0}}, false, {}},
        {"nearly parallel", {{0, 5, 0}, {1, 0.00003f, 0}}, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Testing::rayHit(floor, c.ray, c.hits, c.hit)) << c.name;
    }
}

TEST(PlaneTest, StaticPlanesAndNormalisation) {
    EXPECT_TRUE(near(Plane::X.Normal(), Vector3::UnitZ, 0.0f));
    EXPECT_TRUE(near(Plane::Y.Normal(), Vector3::UnitX, 0.0f));
    EXPECT_TRUE(near(Plane::Z.Normal(), Vector3::UnitY, 0.0f));
    EXPECT_TRUE(near(Plane::Z.Point(), Vector3::Zero, 0.0f));

    const Plane plane(Vector3(1, 1, 1), Vector3(0, 0, -5));
    EXPECT_TRUE(near(plane.Normalized().Normal(), Vector3(0, 0, -1), 0.0f));
    EXPECT_TRUE(near(plane.Normalized().Point(), Vector3(1, 1, 1), 0.0f));
}

}  // namespace
}  // namespace Talvek
