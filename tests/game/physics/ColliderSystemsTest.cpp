#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/physics/Collider.h"
#include "game/physics/ColliderOBBSystem.h"
#include "game/physics/ColliderPlaneSystem.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Matrix;
using Talvek::Vector3;
using Testing::Record;

constexpr unsigned KB = ComponentTypeId::KinematicBody;

class ColliderSystemsTest : public Testing::EntityFixture {
protected:
    ColliderOBBSystem& boxes() { return *static_cast<ColliderOBBSystem*>(world_->SystemByType(ColliderOBBSystem::Id)); }
    static unsigned index(const EntityHandle& entity, unsigned type) { return *entity.ComponentHandle(type); }
};

TEST_F(ColliderSystemsTest, ADefaultSphereOnAStaticBodyIsFiledInTheGridAndAnEntityWithoutABodyGetsNone) {
    makeMap(8, 8);
    const EntityHandle pillar = make("Pillar", {transformAt({3, 0, 4}), Record(KB).Set<float>("Mass", 0.0f),
                                                Record(ColliderSphereSystem::Id)});
    const EntityHandle loose = make("Loose", {transformAt({5, 0, 5}), Record(ColliderSphereSystem::Id)});
    PhysicsWorld& physics = PhysicsWorld::Instance();
    physics.Build();

    const ColliderSphereHandle sphere = handleOf<ColliderSphereHandle>(pillar);
    ASSERT_NE(sphere.Sphere(), nullptr);
    EXPECT_FLOAT_EQ(sphere.Radius(), 0.5f);
    EXPECT_VEC3(sphere.Sphere()->Origin(), Vector3(3, 0, 4));
    ASSERT_EQ(physics.StaticSpheres().size(), 1u);
    EXPECT_EQ(physics.StaticSpheres()[0], sphere.Sphere());

    PhysicsBody probeBody(Vector3(3.6f, 0, 4), 0.0f, PhysicsBody::Enabled, 1.0f, 0.0f);
    const ColliderSphere probe(&probeBody, Matrix::Identity, 0.2f);
    EXPECT_TRUE(physics.SphereOverlapsStatic(probe)) << "found through the grid";

    EXPECT_EQ(handleOf<ColliderSphereHandle>(loose).Sphere(), nullptr);
}

TEST_F(ColliderSystemsTest, ABoxHangsFourOutwardWallsTakenFromTheTransformOnceAtInit) {
    const Record box = Record(ColliderOBBSystem::Id).Set("HalfDim", Vector3(2, 1, 3));
    const EntityHandle upright = make("Crate", {transformAt({0, 0, 0}), Record(KB).Set<float>("Mass", 0.0f), box});
    const EntityHandle turned =
        make("Turned", {transformAt({0, 0, 0}, {0, 90, 0}), Record(KB).Set<float>("Mass", 0.0f), box});

    // -X, +Z, +X, -Z: each wall's plane, normal, and its height from 0 to 1.
    struct Wall {
        float x;   // the wall's constant coordinate
        bool alongX;
        Vector3 normal;
    };
    const Wall upright_[] = {{-2, true, {-1, 0, 0}}, {3, false, {0, 0, 1}}, {2, true, {1, 0, 0}}, {-3, false, {0, 0, -1}}};
    const auto walls = boxes().Walls(index(upright, ColliderOBBSystem::Id));
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        const ColliderPlane& plane = *walls[w];
        for (const Vector3& p : {plane.p0_, plane.p1_, plane.p2_}) {
            EXPECT_NEAR(upright_[w].alongX ? p.x : p.z, upright_[w].x, 1e-4f);
        }
        EXPECT_VEC3(plane.normal_, upright_[w].normal);
        EXPECT_FLOAT_EQ(plane.p0_.y, 0.0f);
        EXPECT_FLOAT_EQ(plane.p2_.y, 1.0f);
    }
    EXPECT_EQ(handleOf<KinematicBodyHandle>(upright).PlaneColliders().size(), 4u);

    // Turned by 90 degrees about Y the box spans x = +-3 and z = +-2, and stays so when the
    // entity turns later.
    auto extent = [&] {
        Vector3 most;
        for (const ColliderPlane* plane : boxes().Walls(index(turned, ColliderOBBSystem::Id))) {
            for (const Vector3& p : {plane->p0_, plane->p1_, plane->p2_}) {
                most.x = std::max(most.x, std::fabs(p.x));
                most.z = std::max(most.z, std::fabs(p.z));
            }
        }
        return most;
    };
    EXPECT_VEC3(extent(), Vector3(3, 0, 2));
    handleOf<Talvek::TransformHandle>(turned).Rotation(Vector3(0, 0, 0));
    frame();
    EXPECT_VEC3(extent(), Vector3(3, 0, 2));
}

TEST_F(ColliderSystemsTest, RemovingAPlaneComponentAloneKeepsThePlaneUntilTheBodyGoes) {
    const EntityHandle entity =
        make("Ledge", {transformAt({1, 0, 1}), Record(KB),
                       Record(ColliderPlaneSystem::Id).Set("V1", Vector3(1, 0, 0)).Set("V2", Vector3(0, 0, -1))});
    frame();
    PhysicsWorld& physics = PhysicsWorld::Instance();
    ASSERT_EQ(physics.Planes().size(), 1u);
    auto& planes = *world_->SystemByType(ColliderPlaneSystem::Id);
    unsigned* component = entity.ComponentHandle(ColliderPlaneSystem::Id);
    planes.DeinitComponent(component);   // the removal's hook, as the world runs it
    frame();
    EXPECT_EQ(physics.Planes().size(), 1u);

    Talvek::EntityHandle gone = entity;
    world_->DestroyEntity(gone);
    world_->ProcessQueues();
    frame();
    EXPECT_TRUE(physics.Planes().empty());
}

}  // namespace
}  // namespace Quillmoor
