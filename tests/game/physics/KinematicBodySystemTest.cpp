#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/physics/ColliderPlaneSystem.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/physics/EntityFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::TransformHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr unsigned KB = ComponentTypeId::KinematicBody;

class KinematicBodySystemTest : public Testing::EntityFixture {
protected:
    static Record body() { return Record(KB); }
};

TEST_F(KinematicBodySystemTest, AwakeMakesTheBodyFromTheAttributesWhereTheEntityIsSeen) {
    const EntityHandle plain = make("Plain", {transformAt({2, 1, 3}), body()});
    const EntityHandle layered = make("Layered", {transformAt({0, 0, 0}), body().Set<float>("Mass", 0.0f)
                                                                            .Set<uint8_t>("CollisionLayerEnvironment", 1)
                                                                            .Set<uint8_t>("CollisionLayer1", 1)
                                                                            .Set<uint8_t>("JumpDodgeable", 1)});
    const EntityHandle parent = make("Parent", {transformAt({10, 0, 0}, {0, 90, 0})});
    const EntityHandle child = make("Child", {transformAt({0, 2, 3}), body()}, parent.Handle());

    const KinematicBody& a = *handleOf<KinematicBodyHandle>(plain).Body();
    EXPECT_EQ(a.flags_, PhysicsBody::Enabled);
    EXPECT_FLOAT_EQ(a.mass_, 1.0f);
    EXPECT_TRUE(a.IsDynamic());
    EXPECT_VEC3(a.position_, Vector3(2, 0, 3));   // height 0, on the ground plane
    EXPECT_VEC3(a.previousPosition_, Vector3(2, 1, 3));   // the transform's world position

    const KinematicBody& b = *handleOf<KinematicBodyHandle>(layered).Body();
    EXPECT_EQ(b.flags_, PhysicsBody::Enabled | PhysicsBody::CollisionLayerEnvironment | PhysicsBody::CollisionLayer1 |
                            PhysicsBody::JumpDodgeable);
    EXPECT_FALSE(b.IsDynamic());

    // A parented body starts at the child's world x and z, not at its local ones.
    const KinematicBody& c = *handleOf<KinematicBodyHandle>(child).Body();
    const Vector3 seen = handleOf<TransformHandle>(child).WorldPosition();
    ASSERT_GT(std::fabs(seen.x - 0.0f), 1.0f) << "local and world x differ";
    EXPECT_VEC3(c.position_, Vector3(seen.x, 0, seen.z));
    frame();
    EXPECT_VEC3(c.position_, Vector3(seen.x, 0, seen.z));   // no sweep across the level in the first step
}

// One frame of the sync rule: the transform is moved by (1, 0.5, 0) before the update.
TEST_F(KinematicBodySystemTest, AMovedTransformBecomesADisplacementOnlyWhileTheBodyStandsStill) {
    struct Case {
        const char* name;
        Vector3 move;
        Vector3 velocity;
        unsigned flags;
        bool displaced;
        Vector3 displacement;   // when displaced
        Vector3 transform;      // the transform's local position after the update
    };
    const Case cases[] = {
        {"still body takes the move", {1, 0.5f, 0}, {0, 0, 0}, 0, true, {1, 0, 0}, {3, 0.5f, 0}},
        {"moving body snaps the transform back", {1, 0.5f, 0}, {1, 0, 0}, 0, false, {}, {2, 0.5f, 0}},
        {"a velocity written last step snaps", {1, 0.5f, 0}, {0, 0, 0}, PhysicsBody::DisplacementSetLastStep, false, {}, {2, 0.5f, 0}},
        {"a height change alone is no move", {0, 0.5f, 0}, {0, 0, 0}, 0, false, {}, {2, 0.5f, 0}},
        {"full height sync takes the height too", {1, 0.5f, 0}, {0, 0, 0}, PhysicsBody::FullHeightSync, true, {1, 0.5f, 0}, {3, 0.5f, 0}},
        {"full height sync snaps the height too", {1, 0.5f, 0}, {1, 0, 0}, PhysicsBody::FullHeightSync, false, {}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EntityHandle entity = make(c.name, {transformAt({2, 0, 0}), body()});
        frame();
        KinematicBody& b = *handleOf<KinematicBodyHandle>(entity).Body();
        TransformHandle transform = handleOf<TransformHandle>(entity);
        transform.Position(Vector3(2, 0, 0) + c.move);
        b.velocity_ = c.velocity;
        b.displacement_ = Vector3::Zero;
        b.flags_ = (b.flags_ & ~(PhysicsBody::DisplacementSet | PhysicsBody::DisplacementSetLastStep)) | c.flags;
        world_->Update(1.0f / 60.0f);
        EXPECT_EQ(b.Has(PhysicsBody::DisplacementSet), c.displaced);
        if (c.displaced) {
            EXPECT_VEC3(b.displacement_, c.displacement);
        }
        EXPECT_VEC3(transform.Position(), c.transform);
        Talvek::EntityHandle gone = entity;
        world_->DestroyEntity(gone);
        world_->ProcessQueues();
        frame();
    }
}

TEST_F(KinematicBodySystemTest, HeightFollowingStandsOnTheGroundAndKeepsItsHeightWithoutOne) {
    makeMap(4, 4);
    setGround(1, 1, 0, TileMap::GroundLevelCode + 1);   // 0.5 up
    const Record follow = body().Set<uint8_t>("UseHeightMap", 1);
    const Record sphere = Record(ColliderSphereSystem::Id).Set("Offset", Vector3(0, 0.25f, 0));
    const EntityHandle raised = make("Raised", {transformAt({1.5f, 3, 1.5f}), follow, sphere});
    const EntityHandle bare = make("NoSphere", {transformAt({2.5f, 3, 2.5f}), follow});
    const EntityHandle off = make("OffTheMap", {transformAt({-5, 2, -5}), follow, sphere});
    PhysicsWorld::Instance().Build();
    frame();
    frame();
    EXPECT_NEAR(handleOf<TransformHandle>(raised).Position().y, 0.5f, 1e-3f);
    EXPECT_NEAR(handleOf<TransformHandle>(bare).Position().y, 0.0f, 1e-3f) << "measured from the body";
    EXPECT_FLOAT_EQ(handleOf<TransformHandle>(off).Position().y, 2.0f) << "no ground: the height it had";
}

TEST_F(KinematicBodySystemTest, RemovalQueuesTheBodyWithEveryColliderOnIt) {
    const EntityHandle entity = make("Crate", {transformAt({1, 0, 1}), body().Set<float>("Mass", 0.0f),
                                               Record(ColliderSphereSystem::Id), Record(ColliderPlaneSystem::Id)});
    frame();
    PhysicsWorld& physics = PhysicsWorld::Instance();
    ASSERT_EQ(physics.Bodies().size(), 1u);
    ASSERT_EQ(physics.StaticSpheres().size(), 1u);
    ASSERT_EQ(physics.Planes().size(), 1u);
    const KinematicBodyHandle handle = handleOf<KinematicBodyHandle>(entity);
    EXPECT_EQ(handle.SphereColliders().size(), 1u);

    Talvek::EntityHandle gone = entity;
    world_->DestroyEntity(gone);
    world_->ProcessQueues();
    EXPECT_EQ(physics.Bodies().size(), 1u) << "queued, not yet flushed";
    frame();
    EXPECT_TRUE(physics.Bodies().empty());
    EXPECT_TRUE(physics.StaticSpheres().empty());
    EXPECT_TRUE(physics.Planes().empty());
}

TEST_F(KinematicBodySystemTest, AVelocityIsStoredAsGivenAndTheNextUpdateFollowsTheBody) {
    const EntityHandle entity = make("Runner", {transformAt({0, 0, 0}), body()});
    KinematicBodyHandle handle = handleOf<KinematicBodyHandle>(entity);
    handle.Velocity(Vector3(200000, 0, 0));
    EXPECT_VEC3(handle.Body()->velocity_, Vector3(200000, 0, 0));
    EXPECT_TRUE(handle.Body()->Has(PhysicsBody::DisplacementSetLastStep));
}

TEST_F(KinematicBodySystemTest, TheNativeSwitchesEnabledOnlyForAnIntegerAndABool) {
    const EntityHandle entity = make("Switched", {transformAt({0, 0, 0}), body().Set<uint8_t>("CollisionLayer0", 1)});
    KinematicBody& b = *handleOf<KinematicBodyHandle>(entity).Body();
    b.velocity_ = Vector3(1, 0, 0);
    Testing::NativeMachine machine(world_.get());
    const SQInteger id = static_cast<SQInteger>(entity.Handle());
    struct Case {
        const char* name;
        std::function<void(HSQUIRRELVM)> push;
        bool enabled;
    };
    const Case cases[] = {
        {"false clears", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, id); sq_pushbool(vm, SQFalse); }, false},
        {"a float id is refused", [&](HSQUIRRELVM vm) { sq_pushfloat(vm, float(id)); sq_pushbool(vm, SQTrue); }, false},
        {"an integer flag is refused", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, id); sq_pushinteger(vm, 1); }, false},
        {"one argument is refused", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, id); }, false},
        {"an unknown id is ignored", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, 9999); sq_pushbool(vm, SQTrue); }, false},
        {"true sets", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, id); sq_pushbool(vm, SQTrue); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(machine.Call(&KinematicBodySystem::EnableKinematicBody, c.push), 0);
        EXPECT_EQ(b.Has(PhysicsBody::Enabled), c.enabled);
        EXPECT_TRUE(b.Has(PhysicsBody::CollisionLayer0));
        EXPECT_VEC3(b.velocity_, Vector3(1, 0, 0));
    }
}

}  // namespace
}  // namespace Quillmoor
