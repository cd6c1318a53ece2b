/*
 * Checks the side walls that are built around a moving platform's floor plane and added to its
 * body's plane colliders. The walls exist as soon as the entity is made, so the tests read them
 * without running a frame. "Thickness" is lowered by an eighth and written back, and the top edge
 * sits at minus that stored value.
 */
#include <gtest/gtest.h>

#include "game/level/PlatformSidesSystem.h"
#include "game/physics/Collider.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr unsigned PS = ComponentTypeId::PlatformSides;

class PlatformSidesSystemTest : public Testing::EntityFixture {
protected:
    // A level 2 x 2 floor around the body, normal up: V0 (−1, 0, −1), edges along z and x.
    EntityHandle platform(float thickness) {
        // The edges are V1 - V0 = (0, 0, 2) and V2 - V0 = (2, 0, 0); their cross product points
        // along +y, so the order of the corners is what makes the floor face up.
        return make("Lift", {transformAt({0, 0, 0}), Record(ComponentTypeId::KinematicBody),
                             Record(ComponentTypeId::ColliderPlane)
                                 .Set("V0", Vector3(-1, 0, -1))
                                 .Set("V1", Vector3(-1, 0, 1))
                                 .Set("V2", Vector3(1, 0, -1)),
                             Record(PS).Set("Thickness", thickness)});
    }
    const PlatformSidesSystem& system() const {
        return *static_cast<const PlatformSidesSystem*>(world_->SystemByType(PS));
    }
};

TEST_F(PlatformSidesSystemTest, FourWallsHangFromAboveTheRimToBelowItJustInside) {
    const EntityHandle lift = platform(0.0f);
    const unsigned i = *lift.ComponentHandle(PS);
    // 0 - 0.125, which puts the top edge 0.125 above the floor.
    EXPECT_FLOAT_EQ(system().Thickness(i), -0.125f);   // written back
    // Per side: the edge's fixed coordinate (x or z) and its value, 0.01 inside the rim.
    const struct {
        // Picks the coordinate to compare. The sides go round the rim as -x, +z, +x, -z, and this
        // order is part of what is tested.
        bool alongX;   // the edge runs along x: z is fixed
        float fixed;
    } sides[] = {{false, -0.99f}, {true, 0.99f}, {false, 0.99f}, {true, -0.99f}};
    const std::vector<ColliderPlane*>& planes = handleOf<KinematicBodyHandle>(lift).PlaneColliders();
    ASSERT_EQ(planes.size(), 5u);   // the floor, then the four sides in order
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const ColliderPlane* side = system().Side(i, s);
        ASSERT_NE(side, nullptr);
        // The body must hold the very planes that the system reports, not equal copies.
        EXPECT_EQ(planes[s + 1], side);
        for (const Vector3& p : {side->p0_, side->p1_, side->p2_}) {
            EXPECT_NEAR(sides[s].alongX ? p.z : p.x, sides[s].fixed, 1e-5f);
        }
        // p0 and p1 span the top edge and p2 hangs from it, 0.75 lower.
        EXPECT_NEAR(side->p0_.y, 0.125f, 1e-5f);
        EXPECT_NEAR(side->p1_.y, 0.125f, 1e-5f);
        EXPECT_NEAR(side->p2_.y, -0.625f, 1e-5f);
        EXPECT_NEAR(side->normal_.y, 0.0f, 1e-5f);   // a wall
    }
}

TEST_F(PlatformSidesSystemTest, AThicknessOfAnEighthPutsTheTopEdgeInTheFloor) {
    const EntityHandle lift = platform(0.125f);
    const unsigned i = *lift.ComponentHandle(PS);
    // 0.125 - 0.125 leaves 0, so the wall starts level with the floor at y = 0.
    EXPECT_FLOAT_EQ(system().Thickness(i), 0.0f);
    EXPECT_NEAR(system().Side(i, 0)->p0_.y, 0.0f, 1e-5f);
}

TEST_F(PlatformSidesSystemTest, WithoutAFloorPlaneNoSidesAreBuilt) {
    // A body but no ColliderPlane: there is no rim to build from, so the side is null and the
    // body's list stays empty.
    const EntityHandle bare = make("Bare", {transformAt({0, 0, 0}), Record(ComponentTypeId::KinematicBody), Record(PS)});
    const unsigned i = *bare.ComponentHandle(PS);
    EXPECT_EQ(system().Side(i, 0), nullptr);
    EXPECT_TRUE(handleOf<KinematicBodyHandle>(bare).PlaneColliders().empty());
}

}  // namespace
}  // namespace Quillmoor
