#include <gtest/gtest.h>

#include "engine/foundation/math/Angle.h"
#include "game/physics/Collider.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/physics/ParentedPlaneSystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Matrix;
using Talvek::TransformHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr unsigned KB = ComponentTypeId::KinematicBody;

class ParentedPlaneSystemTest : public Testing::EntityFixture {
protected:
    // The unit floor from the origin towards +X and -Z, on a body the step may move.
    EntityHandle makePlatform(const Vector3& at, unsigned parent = EntityHandle::None) {
        return make("Platform",
                    {transformAt(at), Record(KB).Set<float>("Mass", 0.0f).Set<uint8_t>("MovingStaticBody", 1),
                     Record(ParentedPlaneSystem::Id).Set("V1", Vector3(1, 0, 0)).Set("V2", Vector3(0, 0, -1))},
                    parent);
    }
    EntityHandle makeBall(const Vector3& at) {
        return make("Ball", {transformAt(at), Record(KB).Set<uint8_t>("CollisionLayerEnvironment", 1),
                             Record(ColliderSphereSystem::Id).Set("Radius", 0.1f)});
    }
    ParentedPlaneSystem& system() { return *static_cast<ParentedPlaneSystem*>(world_->SystemByType(ParentedPlaneSystem::Id)); }
    static unsigned index(const EntityHandle& e) { return *e.ComponentHandle(ParentedPlaneSystem::Id); }
};

TEST_F(ParentedPlaneSystemTest, AFloorWithFourInwardWallsHoldsASphereOnItAndLetsOneOn) {
    const EntityHandle platform = makePlatform({0, 0, 0});
    const unsigned i = index(platform);
    EXPECT_VEC3(system().Plane(i)->normal_, Vector3(0, 1, 0));
    EXPECT_TRUE(handleOf<KinematicBodyHandle>(platform).Body()->Has(PhysicsBody::UnboundedPlanes));
    struct Side {
        Vector3 p0;
        Vector3 normal;
    };
    const Side sides[] = {{{0, 0, -0.9f}, {0, 0, 1}}, {{0.9f, 0, -0.9f}, {-1, 0, 0}}, {{0.9f, 0, 0}, {0, 0, -1}}, {{0, 0, 0}, {1, 0, 0}}};
    const auto walls = system().Walls(i);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_VEC3(walls[s]->p0_, sides[s].p0);
        EXPECT_VEC3(walls[s]->normal_, sides[s].normal);
        EXPECT_FLOAT_EQ(walls[s]->p2_.y, 2.0f);
    }
    EXPECT_EQ(handleOf<KinematicBodyHandle>(platform).PlaneColliders().size(), 5u);

    const EntityHandle held = makeBall({0.45f, 0, -0.45f});
    const EntityHandle comer = makeBall({2.0f, 0, -0.45f});
    frame();
    KinematicBodyHandle inside = handleOf<KinematicBodyHandle>(held);
    KinematicBodyHandle outside = handleOf<KinematicBodyHandle>(comer);
    for (int n = 0; n < 60; ++n) {
        inside.Velocity(Vector3(2, 0, 0));
        outside.Velocity(Vector3(-2, 0, 0));
        frame();
    }
    EXPECT_LT(inside.Body()->position_.x, 0.9f) << "held by the east wall";
    EXPECT_GT(inside.Body()->position_.x, 0.6f);
    // Let in through the east wall from outside, then held by the west wall.
    EXPECT_LT(outside.Body()->position_.x, 0.3f);
    EXPECT_GT(outside.Body()->position_.x, 0.0f);
}

TEST_F(ParentedPlaneSystemTest, TheBodyAndPlanesFollowAParentMovedAndTurnedInOneFrame) {
    const EntityHandle carrier = make("Carrier", {transformAt({5, 0, 5})});
    const EntityHandle platform = makePlatform({0, 0, 0}, carrier.Handle());
    frame();
    PhysicsBody& body = *handleOf<KinematicBodyHandle>(platform).Body();
    EXPECT_VEC3(body.position_, Vector3(5, 0, 5));

    TransformHandle parent = handleOf<TransformHandle>(carrier);
    parent.Position(Vector3(6, 0, 5));
    body.velocity_ = Vector3(0, 0, 3);   // ignored: the preset displacement wins
    frame();
    EXPECT_VEC3(body.position_, Vector3(6, 0, 5));

    parent.Rotation(Vector3(0, 90, 0));
    frame();
    const Matrix turn = Matrix::RotationEuler(Talvek::Degree(0), Talvek::Degree(90), Talvek::Degree(0));
    const unsigned i = index(platform);
    std::vector<ColliderPlane*> planes{system().Plane(i)};
    for (ColliderPlane* wall : system().Walls(i)) {
        planes.push_back(wall);
    }
    for (const ColliderPlane* plane : planes) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(plane->local_[r][c], c == 3 ? 0.0f : turn[r][c], 1e-5f);
            }
        }
    }
}

}  // namespace
}  // namespace Quillmoor
