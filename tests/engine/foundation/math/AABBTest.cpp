#include <gtest/gtest.h>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Ray.h"
#include "tests/engine/foundation/math/GeometryExpect.h"

namespace Talvek {
namespace {

using Testing::near;

const AABB kUnitCube(Vector3(0, 0, 0), Vector3(1, 1, 1));

TEST(AABBTest, ConstructorOrdersCornersSettersDoNot) {
    AABB box(Vector3(1, 5, 0), Vector3(3, 2, 4));
    EXPECT_TRUE(near(box.Min(), Vector3(1, 2, 0), 0.0f));
    EXPECT_TRUE(near(box.Max(), Vector3(3, 5, 4), 0.0f));
    EXPECT_EQ(box.Volume(), 24.0f);
    EXPECT_TRUE(near(box.Midpoint(), Vector3(2, 3.5f, 2), 0.0f));

    box.Min(Vector3(9, 9, 9));
    EXPECT_TRUE(near(box.Min(), Vector3(9, 9, 9), 0.0f));

    EXPECT_FALSE(AABB().Exists());
    EXPECT_TRUE(AABB(Vector3(0, 0, 0), Vector3(1, 0, 0)).Exists());  // flat still exists
}

TEST(AABBTest, BoxOverlapAndContainmentAreInclusive) {
    struct Case {
        const char* name;
        AABB other;
        bool intersects;
        bool contained;
    };
    const Case cases[] = {
        {"inside sharing a face", {{0, 0.2f, 0.2f}, {0.5f, 0.8f, 0.8f}}, true, true},
        {"same box", kUnitCube, true, true},
        {"overlapping", {{0.5f, 0.5f, 0.5f}, {2, 2, 2}}, true, false},
        {"touching a face", {{1, 0, 0}, {2, 1, 1}}, true, false},
        {"touching an edge", {{1, 1, 0}, {2, 2, 1}}, true, false},
        {"apart on one axis", {{0, 0, 1.01f}, {1, 1, 2}}, false, false},
        {"apart on all axes", {{-3, -3, -3}, {-2, -2, -2}}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kUnitCube.Intersect(c.other), c.intersects) << c.name;
        EXPECT_EQ(c.other.Intersect(kUnitCube), c.intersects) << c.name;
        EXPECT_EQ(kUnitCube.Contained(c.other), c.contained) << c.name;
    }
    EXPECT_TRUE(kUnitCube.Contained(Vector3(1, 0, 0.5f)));
    EXPECT_FALSE(kUnitCube.Contained(Vector3(1, 0, 1.001f)));
}

TEST(AABBTest, SlabTestFindsEntryPoint) {
    struct Case {
        const char* name;
        Ray ray;
        bool hits;
        Vector3 hit;
    };
    const Case cases[] = {
        {"from the left", {{-2, 0.5f, 0.5f}, {1, 0, 0}}, true, {0, 0.5f, 0.5f}},
        {"diagonal", {{-1, -1, -1}, {1, 1, 1}}, true, {0, 0, 0}},
        {"from above, long direction", {{0.25f, 5, 0.75f}, {0, -10, 0}}, true, {0.25f, 1, 0.75f}},
        {"starting inside", {{0.5f, 0.25f, 0.5f}, {0, 1, 0}}, true, {0.5f, 0.25f, 0.5f}},
        {"parallel outside the slab", {{-2, 1.5f, 0.5f}, {1, 0, 0}}, false, {}},
        {"parallel along a face", {{-2, 1, 0.5f}, {1, 0, 0}}, true, {0, 1, 0.5f}},
        {"pointing away", {{-2, 0.5f, 0.5f}, {-1, 0, 0}}, false, {}},
        {"passing beside", {{-2, 0.5f, 0.5f}, {1, 1, 0}}, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Testing::rayHit(kUnitCube, c.ray, c.hits, c.hit)) << c.name;
    }
}

TEST(AABBTest, FrustumTestRejectsOnlyBoxesOutsideOnePlane) {
    // The cube -10..10 as six planes; inside is a*x + b*y + c*z + d < 0.
    const Vector4 planes[6] = {{1, 0, 0, -10}, {-1, 0, 0, -10}, {0, 1, 0, -10},
                               {0, -1, 0, -10}, {0, 0, 1, -10}, {0, 0, -1, -10}};
    struct Case {
        const char* name;
        AABB box;
        bool visible;
    };
    const Case cases[] = {
        {"inside", {{-1, -1, -1}, {1, 1, 1}}, true},
        {"straddling a plane", {{9, 0, 0}, {11, 1, 1}}, true},
        {"enclosing the frustum", {{-50, -50, -50}, {50, 50, 50}}, true},
        {"beyond one plane", {{11, 0, 0}, {12, 1, 1}}, false},
        {"on a plane, outside", {{10, 0, 0}, {12, 1, 1}}, false},
        {"behind", {{0, 0, -30}, {1, 1, -20}}, false},
        // Outside the corner but never wholly outside one plane: kept, the test is conservative.
        {"near the corner", {{9.5f, 9.5f, -1}, {14, 14, 1}}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box.Intersect(planes), c.visible) << c.name;
    }
}

TEST(AABBTest, JoinAndTransformGiveEnclosingBounds) {
    const AABB joined = kUnitCube + AABB(Vector3(-1, 2, 0.5f), Vector3(0, 3, 0.75f));
    EXPECT_TRUE(near(joined.Min(), Vector3(-1, 0, 0), 0.0f));
    EXPECT_TRUE(near(joined.Max(), Vector3(1, 3, 1), 0.0f));

    AABB box(Vector3(0, 0, 0), Vector3(2, 1, 1));
    // A quarter turn about z sends x to -y: the box spans y -2..0, then moves by (5, 0, 1).
    box.TransformRigid(Matrix::Translation(5, 0, 1) * Matrix::RotationAxisAngle(Vector3::UnitZ, Degree(90)));
    EXPECT_TRUE(near(box.Min(), Vector3(5, -2, 1)));
    EXPECT_TRUE(near(box.Max(), Vector3(6, 0, 2)));

    AABB turned = kUnitCube;
    turned.TransformRigid(Matrix::RotationAxisAngle(Vector3::UnitZ, Degree(45)));
    EXPECT_NEAR(turned.Width(), std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(turned.Depth(), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace Talvek
