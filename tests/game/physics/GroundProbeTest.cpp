#include "game/physics/GroundProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/physics/Collider.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"
#include "tests/game/physics/PhysicsFixture.h"

using Quillmoor::ColliderPlane;
using Quillmoor::GroundProbe;
using Quillmoor::PhysicsBody;
using Quillmoor::PhysicsWorld;
using Talvek::Matrix;
using Talvek::Vector3;

namespace {

constexpr float Eps = 0.0001f;

class GroundProbeTest : public Quillmoor::Testing::PhysicsFixture {
protected:
    // An active floor over x, z in [0, 4] at height h.
    ColliderPlane* addFloor(float h, unsigned flags = PhysicsBody::Enabled) {
        PhysicsBody* body = PhysicsWorld::Instance().AddKinematicBody({0, 0, 0}, 0, 0, 0);
        body->flags_ = flags;
        ColliderPlane* plane =
            PhysicsWorld::Instance().AddPlane(body, {0, h, 0}, {0, h, 4}, {4, h, 0}, Matrix::Identity);
        PhysicsWorld::Instance().commitPending_();
        return plane;
    }
};

}  // namespace

TEST_F(GroundProbeTest, WithoutATileMapTheGroundIsAtZero) {
    EXPECT_EQ(GroundProbe::HeightAt(5, 5, 3), 0.0f);
    EXPECT_EQ(GroundProbe::FloorPlaneUnder(1, 0, 1), nullptr);
}

TEST_F(GroundProbeTest, PointsOutsideTheMapFindNoGround) {
    makeMap(3, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float points[][2] = {{-0.5f, 1}, {3, 1}, {1, 2}, {1, -0.01f}, {nan, 1}, {1e30f, 1}};
    for (const auto& p : points) {
        EXPECT_EQ(GroundProbe::HeightAt(p[0], p[1], 0), GroundProbe::Miss) << p[0] << ", " << p[1];
    }
    EXPECT_NEAR(GroundProbe::HeightAt(2.99f, 1.99f, 0), -Eps, 1e-6f);
}

TEST_F(GroundProbeTest, FlatCellsStandAtTheirHeightCodeLoweredByEpsilon) {
    makeMap(3, 1);
    setGround(0, 0, 0, 128);
    setGround(1, 0, 0, 130);
    setGround(2, 0, 200, 126);   // shape indices of 17 and more read as flat
    struct Case {
        float x, z, height;
    };
    const Case cases[] = {{0.5f, 0.5f, 0}, {0.01f, 0.99f, 0}, {1.5f, 0.2f, 1}, {2.7f, 0.7f, -1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(GroundProbe::HeightAt(c.x, c.z, 5), c.height - Eps, 1e-5f) << c.x;
    }
}

TEST_F(GroundProbeTest, ShapesRaiseTheirCornerOrSide) {
    makeMap(1, 1);
    // Raised corners per shape 1 to 8, as A (0, 0), B (0, 1), C (1, 1), D (1, 0).
    const bool raised[9][4] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1},
                               {0, 0, 1, 1}, {0, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 0, 1}};
    const float near[4][2] = {{0.005f, 0.005f}, {0.005f, 0.995f}, {0.995f, 0.995f}, {0.995f, 0.005f}};
    for (unsigned shape = 0; shape < GroundProbe::ShapeCount; ++shape) {
        setGround(0, 0, uint8_t(shape), 128);
        const bool* up = raised[shape == 0 ? 0 : (shape - 1) % 8 + 1];
        const float by = shape >= 9 ? 1.0f : 0.5f;
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(GroundProbe::HeightAt(near[c][0], near[c][1], 10), up[c] ? by : 0.0f, 0.011f)
                << "shape " << shape << " corner " << c;
        }
    }
    // Both triangles of shape 1 pass through the centre at a quarter.
    setGround(0, 0, 1, 130);
    EXPECT_NEAR(GroundProbe::HeightAt(0.5f, 0.5f, 10), 1.25f - Eps, 1e-5f);
}

TEST_F(GroundProbeTest, TheProbedCellIsTheOneUnderThePoint) {
    makeMap(4, 3);
    setGround(2, 1, 9, 130);   // corner C raised by a whole unit, on a cell at height 1
    EXPECT_NEAR(GroundProbe::HeightAt(2.5f, 1.5f, 0), 1.5f - Eps, 1e-5f);
    EXPECT_NEAR(GroundProbe::HeightAt(1.5f, 1.5f, 0), -Eps, 1e-5f);
}

TEST_F(GroundProbeTest, FloorPlanesWithinReachWinOverTheCell) {
    makeMap(4, 4);
    setGround(1, 1, 0, 130);   // the cell itself lies at 1
    ColliderPlane* first = addFloor(0.5f);
    EXPECT_NEAR(GroundProbe::HeightAt(1.5f, 1.5f, 0), 0.5f, 1e-4f);
    EXPECT_NEAR(GroundProbe::HeightAt(1.5f, 1.5f, GroundProbe::Miss), 1.0f - Eps, 1e-5f);
    // A floor 0.6 above the point is out of reach: the cell's ground is answered.
    first->body_->flags_ = 0;
    addFloor(0.6f);
    EXPECT_NEAR(GroundProbe::HeightAt(0.5f, 0.5f, 0), -Eps, 1e-5f);
    EXPECT_EQ(GroundProbe::PlaneHeightAt(0.5f, 0, 0.5f), GroundProbe::Miss);
}

TEST_F(GroundProbeTest, TheFirstFloorInTheListIsReported) {
    makeMap(4, 4);
    addFloor(0.2f);
    addFloor(0.4f);
    EXPECT_NEAR(GroundProbe::PlaneHeightAt(1, 0, 1), 0.2f, 1e-4f);
    // Wall planes are never floors.
    PhysicsBody* body = PhysicsWorld::Instance().AddKinematicBody({}, 0, 0, 0);
    PhysicsWorld::Instance().AddPlane(body, {2, 0, 0}, {2, 0, 4}, {2, 4, 0}, Matrix::Identity);
    PhysicsWorld::Instance().commitPending_();
    EXPECT_EQ(GroundProbe::FloorPlaneUnder(2, 1, 1), nullptr);
}

TEST_F(GroundProbeTest, FloorPlaneUnderAllowsOneThirtySecondEitherWay) {
    makeMap(4, 4);
    ColliderPlane* floor = addFloor(0);
    EXPECT_EQ(GroundProbe::FloorPlaneUnder(1, 0, 1), floor);
    EXPECT_EQ(GroundProbe::FloorPlaneUnder(1, 1.0f / 32, 1), floor);    // floor 1/32 below
    EXPECT_EQ(GroundProbe::FloorPlaneUnder(1, -1.0f / 32, 1), floor);   // and above
    EXPECT_EQ(GroundProbe::FloorPlaneUnder(1, 1.0f / 16, 1), nullptr);
    EXPECT_EQ(GroundProbe::FloorPlaneUnder(5, 0, 1), nullptr);          // beside it
}

TEST_F(GroundProbeTest, RayTriangleMovesTheOriginOnlyOnAHit) {
    const Vector3 t0(0, 1, 0), t1(0, 1, 1), t2(1, 1, 1), n(0, 1, 0), down(0, -1, 0);
    Vector3 inside(0.2f, 5, 0.8f);
    ASSERT_TRUE(GroundProbe::RayTriangle(inside, t0, t1, t2, 0.5f, n, down));
    EXPECT_FLOAT_EQ(inside.y, 0.5f);
    Vector3 outside(0.8f, 5, 0.2f);
    EXPECT_FALSE(GroundProbe::RayTriangle(outside, t0, t1, t2, 0.5f, n, down));
    EXPECT_EQ(outside.y, 5.0f);
}
