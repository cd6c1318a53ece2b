#include "game/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/physics/Collider.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"
#include "tests/game/physics/PhysicsFixture.h"

using Quillmoor::ColliderPlane;
using Quillmoor::ColliderSphere;
using Quillmoor::HeightMapCollision;
using Quillmoor::KinematicBody;
using Quillmoor::PhysicsBody;
using Quillmoor::PhysicsWorld;
using Talvek::Matrix;
using Talvek::Vector3;

namespace {

constexpr unsigned On = PhysicsBody::Enabled;
constexpr unsigned Env = PhysicsBody::CollisionLayerEnvironment;

class PhysicsWorldTest : public Quillmoor::Testing::PhysicsFixture {
protected:
    PhysicsWorld& world = PhysicsWorld::Instance();

    // A body with one sphere at its origin, both pending.
    KinematicBody* addBall(const Vector3& position, float radius, unsigned flags, float mass = 1.0f,
                           float restitution = 0.0f, ColliderSphere** sphere = nullptr) {
        KinematicBody* body = world.AddKinematicBody(position, restitution, mass, 0.0f);
        body->flags_ = flags;
        ColliderSphere* s = world.AddSphere(body, Matrix::Identity, radius);
        if (sphere != nullptr) {
            *sphere = s;
        }
        return body;
    }
};

}  // namespace

TEST_F(PhysicsWorldTest, EmptyWorldsAndWorldsWithoutAMapAreHarmless) {
    world.Step(0.1f);
    world.Clear();
    KinematicBody* body = addBall({1, 0, 1}, 0.5f, On);
    EXPECT_EQ(world.AddSphere(nullptr, Matrix::Identity, 1), nullptr);
    EXPECT_EQ(world.AddPlane(nullptr, {}, {1, 0, 0}, {0, 0, 1}, Matrix::Identity), nullptr);
    world.Build();   // no tile map: everything stays pending
    EXPECT_TRUE(world.Bodies().empty());
    EXPECT_EQ(world.Width(), 0u);
    world.commitPending_();
    ASSERT_EQ(world.Bodies().size(), 1u);
    EXPECT_EQ(world.Bodies()[0], body);
    EXPECT_EQ(body->flags_, On);
    EXPECT_EQ(body->previousPosition_.x, 1.0f);
}

TEST_F(PhysicsWorldTest, BodiesAddedInAFrameMoveFromTheNextFrameOn) {
    KinematicBody* body = addBall({0, 0, 0}, 0.5f, On);
    body->velocity_ = {2, 0, 0};
    world.Step(0.5f);   // frame N: still pending
    EXPECT_EQ(body->position_.x, 0.0f);
    world.commitPending_();
    world.flushRemovals_();
    world.Step(0.5f);   // frame N + 1
    EXPECT_FLOAT_EQ(body->position_.x, 1.0f);
    EXPECT_FLOAT_EQ(body->previousPosition_.x, 0.0f);
}

TEST_F(PhysicsWorldTest, PresetDisplacementsAndDisabledOrStaticBodies) {
    KinematicBody* preset = addBall({0, 0, 0}, 0.5f, On | PhysicsBody::DisplacementSet);
    KinematicBody* disabled = addBall({10, 0, 0}, 0.5f, PhysicsBody::DisplacementSet);
    KinematicBody* statik = addBall({20, 0, 0}, 0.5f, On, 0.0f);
    preset->velocity_ = {5, 0, 0};
    preset->displacement_ = {0, 0, 1};
    disabled->displacement_ = {1, 0, 0};
    statik->velocity_ = {1, 0, 0};
    world.commitPending_();
    world.Step(1.0f);
    EXPECT_FLOAT_EQ(preset->position_.z, 1.0f);
    EXPECT_EQ(preset->position_.x, 0.0f);
    EXPECT_EQ(preset->flags_, On | PhysicsBody::DisplacementSetLastStep);
    EXPECT_EQ(disabled->position_.x, 10.0f);
    EXPECT_EQ(disabled->flags_, unsigned(PhysicsBody::DisplacementSet));
    EXPECT_EQ(statik->position_.x, 20.0f);   // its displacement is computed but never applied
    world.Step(1.0f);
    EXPECT_FLOAT_EQ(preset->position_.x, 5.0f);   // now by velocity
    EXPECT_EQ(preset->flags_, On);
}

TEST_F(PhysicsWorldTest, DynamicPairsMeetBySharedFlagsFromLayerZeroUp) {
    struct Case {
        const char* name;
        unsigned a, b;
        bool meet;
        bool bEnabled = true;
    };
    const unsigned L0 = PhysicsBody::CollisionLayer0;
    const unsigned L1 = PhysicsBody::CollisionLayer1;
    const unsigned Enemy = PhysicsBody::CollisionLayerEnemy;
    const Case cases[] = {
        {"shared layer", L0, L0 | L1, true},
        {"different layers", L0, L1, false},
        {"environment only", Env, Env, false},
        {"both enemies", Enemy | L0, Enemy | L0, false},
        {"one enemy", Enemy | L0, L0, true},
        {"both static-dodgeable", PhysicsBody::StaticDodgeable, PhysicsBody::StaticDodgeable, true},
        {"b disabled", L0, L0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KinematicBody* a = addBall({0, 0, 0}, 0.5f, On | c.a);
        addBall({0.8f, 0, 0}, 0.5f, c.bEnabled ? On | c.b : c.b);
        world.commitPending_();
        world.Step(0.0f);
        EXPECT_EQ(a->position_.x < 0.0f, c.meet);
        world.Clear();
    }
}

TEST_F(PhysicsWorldTest, APhaseRunsAtMostTwoIterations) {
    // Overlapping spheres are pushed apart in every iteration; each push scales the speed by
    // the mean restitution, so the speed tells the iterations.
    KinematicBody* a = addBall({0, 0, 0}, 0.5f, On | PhysicsBody::CollisionLayer0, 1.0f, 0.5f);
    KinematicBody* b = addBall({0.8f, 0, 0}, 0.5f, On | PhysicsBody::CollisionLayer0, 1.0f, 0.5f);
    world.commitPending_();
    a->flags_ |= PhysicsBody::DisplacementSet;
    a->velocity_ = {4, 0, 0};
    world.Step(0.0f);
    EXPECT_NEAR(a->velocity_.Length(), 1.0f, 1e-5f);
    // A hit spreads the preset displacement to the partner.
    EXPECT_TRUE(b->Has(PhysicsBody::DisplacementSetLastStep));
}

TEST_F(PhysicsWorldTest, StaticSpheresStopMoversUnlessAFilterLetsThemPass) {
    struct Case {
        const char* name;
        unsigned mover, obstacle;
        bool stopped;
    };
    const unsigned Dodge = PhysicsBody::StaticDodgeable;
    const Case cases[] = {
        {"environment mover", Env, 0, true},
        {"no environment layer", PhysicsBody::CollisionLayer0, 0, false},
        {"both static-dodgeable", Env | Dodge, Dodge, false},
        {"one static-dodgeable", Env | Dodge, 0, true},
        {"airborne over a jump-dodgeable", Env | PhysicsBody::Airborne, PhysicsBody::JumpDodgeable, false},
        {"walking into a jump-dodgeable", Env, PhysicsBody::JumpDodgeable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeMap(8, 8);
        KinematicBody* mover = addBall({2, 0, 4}, 0.5f, On | c.mover);
        addBall({4, 0, 4}, 0.5f, On | c.obstacle, 0.0f);
        world.Build();
        ASSERT_EQ(world.StaticSpheres().size(), 1u);
        mover->velocity_ = {3, 0, 0};
        world.Step(1.0f);
        EXPECT_EQ(mover->position_.x < 3.0f, c.stopped) << mover->position_.x;
        TearDown();
    }
}

TEST_F(PhysicsWorldTest, PlanesWithNormalYAboveOneHalfAreFloors) {
    for (const float normalY : {0.5f, 0.5001f}) {
        SCOPED_TRACE(normalY);
        // A leaning wall through x = 2 whose normal points back toward -X.
        const Vector3 n(-std::sqrt(1 - normalY * normalY), normalY, 0);
        const Vector3 up(normalY, -n.x, 0);
        PhysicsBody* wallBody = world.AddKinematicBody({0, 0, 0}, 0, 0, 0);
        ColliderPlane* plane = world.AddPlane(wallBody, Vector3(2, 0, -2) - up * 2, Vector3(2, 0, 2) - up * 2,
                                              Vector3(2, 0, -2) + up * 2, Matrix::Identity);
        const float y = plane->WorldNormal().Normalized().y;
        ASSERT_TRUE(normalY == 0.5f ? y == 0.5f : y > 0.5f) << y;
        KinematicBody* mover = addBall({0, 0, 0}, 0.5f, On | Env);
        mover->velocity_ = {4, 0, 0};
        world.commitPending_();
        world.Step(1.0f);
        const bool wall = normalY == 0.5f;
        EXPECT_EQ(mover->position_.x < 2.0f, wall);
        EXPECT_EQ(mover->touched_.size(), wall ? 1u : 0u);
        EXPECT_TRUE(mover->near_.empty());   // a floor is not tested at all, so not missed either
        world.Clear();
    }
}

TEST_F(PhysicsWorldTest, TileWallsAreTheLastPhase) {
    makeMap(4, 1);
    setFlags(1, 0, Quillmoor::TileFlag::Walkable | Quillmoor::TileFlag::WallEast);
    KinematicBody* mover = addBall({0.5f, 3, 0.5f}, 0.25f, On | Env);
    world.Build();
    mover->velocity_ = {4, 0, 0};
    world.Step(1.0f);
    EXPECT_NEAR(mover->position_.x, 2.0f - 0.25f - 1.0f / 64 - 1.0f / 256, 1e-4f);
    EXPECT_EQ(mover->position_.y, 3.0f);
    EXPECT_EQ(mover->touched_, (std::vector<PhysicsBody*>{HeightMapCollision::WallBody()}));
}

TEST_F(PhysicsWorldTest, FlushDeletesCollidersBeforeBodiesAndEachObjectOnce) {
    makeMap(8, 8);
    ColliderSphere* pillar = nullptr;
    ColliderSphere* twice = nullptr;
    KinematicBody* pillarBody = addBall({4, 0, 4}, 0.5f, On, 0.0f, 0.0f, &pillar);
    addBall({6, 0, 6}, 0.5f, On, 0.0f, 0.0f, &twice);
    KinematicBody* mover = addBall({1, 0, 1}, 0.5f, On | Env);
    world.Build();
    ASSERT_EQ(world.StaticSpheres().size(), 2u);
    // The body is queued first; its grid removal still reads it, so spheres go first.
    world.RemoveBody(pillarBody);
    world.RemoveSphere(pillar);
    world.RemoveSphere(twice);
    world.RemoveSphere(twice);
    world.flushRemovals_();
    EXPECT_TRUE(world.StaticSpheres().empty());
    EXPECT_EQ(world.Bodies().size(), 2u);
    for (int i = 0; i < world.Grid().CellCount(); ++i) {
        EXPECT_TRUE(world.Grid().Cell(i).empty());
    }
    world.RemoveBody(mover);
    world.RemoveBody(mover);   // already gone at the second turn
    world.flushRemovals_();
    EXPECT_EQ(world.Bodies().size(), 1u);
}

TEST_F(PhysicsWorldTest, ASphereIsRemovedAsTheKindItWasAddedAs) {
    makeMap(8, 8);
    ColliderSphere* sphere = nullptr;
    KinematicBody* body = addBall({4, 0, 4}, 0.5f, On, 0.0f, 0.0f, &sphere);
    world.Build();
    body->mass_ = 1.0f;   // dynamic now; the sphere was filed as static
    world.RemoveSphere(sphere);
    world.flushRemovals_();
    EXPECT_TRUE(world.StaticSpheres().empty());
    EXPECT_TRUE(world.Grid().Cell(world.Grid().CellIndex(4, 0, 4)).empty());
}

// A level that moves a static sphere and then removes it: the deleted sphere must not stay
// filed at its old cells, where the next query would read it.
TEST_F(PhysicsWorldTest, AStaticSphereMovedAfterFilingLeavesNoCellBehind) {
    makeMap(12, 12);
    ColliderSphere* rock = nullptr;
    KinematicBody* rockBody = addBall({1, 0, 1}, 0.5f, On, 0.0f, 0.0f, &rock);
    world.Build();
    rockBody->position_ = {9, 0, 9};
    world.RemoveSphere(rock);
    world.flushRemovals_();
    for (int i = 0; i < world.Grid().CellCount(); ++i) {
        EXPECT_TRUE(world.Grid().Cell(i).empty()) << "cell " << i;
    }
    PhysicsBody probeBody({1, 0, 1}, 0, On, 1, 0);
    const ColliderSphere probe(&probeBody, Matrix::Identity, 0.75f);
    EXPECT_FALSE(world.SphereOverlapsStatic(probe));
}

TEST_F(PhysicsWorldTest, ClearDeletesActiveAndPendingObjects) {
    makeMap(4, 4);
    addBall({1, 0, 1}, 0.5f, On);
    world.Build();
    addBall({2, 0, 2}, 0.5f, On, 0.0f);   // still pending
    PhysicsBody* body = world.AddKinematicBody({}, 0, 0, 0);
    world.AddPlane(body, {}, {1, 0, 0}, {0, 1, 0}, Matrix::Identity);
    world.Clear();
    EXPECT_TRUE(world.Bodies().empty() && world.DynamicSpheres().empty() && world.Planes().empty());
    EXPECT_FALSE(world.Grid().HasCells());
    EXPECT_EQ(HeightMapCollision::Cells(), nullptr);
    world.commitPending_();   // nothing is left to commit
    EXPECT_TRUE(world.Bodies().empty());
}

TEST_F(PhysicsWorldTest, SphereOverlapsStaticAsksTheGrid) {
    PhysicsBody probeBody({3, 0, 4}, 0, On, 1, 0);
    const ColliderSphere probe(&probeBody, Matrix::Identity, 0.75f);
    KinematicBody* pillar = addBall({4, 0, 4}, 0.5f, On, 0.0f);
    world.commitPending_();
    EXPECT_FALSE(world.SphereOverlapsStatic(probe));   // no map built: no cells
    world.Clear();

    makeMap(8, 8);
    pillar = addBall({4, 0, 4}, 0.5f, On, 0.0f);
    world.Build();
    EXPECT_TRUE(world.SphereOverlapsStatic(probe));
    pillar->flags_ = 0;
    EXPECT_FALSE(world.SphereOverlapsStatic(probe));
}
