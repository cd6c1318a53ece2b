#include "game/physics/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/foundation/math/Angle.h"
#include "game/physics/Collider.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/PhysicsBody.h"

using Quillmoor::ColliderLine;
using Quillmoor::ColliderPlane;
using Quillmoor::ColliderSphere;
using Quillmoor::HeightMapCollision;
using Quillmoor::Physics;
using Quillmoor::PhysicsBody;
using Talvek::Matrix;
using Talvek::Vector3;

namespace {

constexpr float Offset = 1.0f / 256.0f;

// A body with one sphere at its origin.
struct Ball {
    Ball(const Vector3& position, float radius, float mass, const Vector3& displacement,
         const Vector3& velocity = {}, float restitution = 0.0f, float friction = 0.0f,
         unsigned flags = PhysicsBody::Enabled)
        : body(position, restitution, flags, mass, friction), sphere(&body, Matrix::Identity, radius) {
        body.displacement_ = displacement;
        body.velocity_ = velocity;
    }
    Vector3 End() const { return body.position_ + body.displacement_; }

    PhysicsBody body;
    ColliderSphere sphere;
};

void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

TEST(CollisionTest, OverlappingMovableSpheresArePushedApartBySharesOfOneThirtySecond) {
    struct Case {
        float massA, massB, restitution;
        Vector3 pushA, pushB;
        float speedA;
    };
    const Case cases[] = {
        // Equal masses: half of 1/32 each; restitution 0 stops them.
        {1, 1, 0.0f, {-1.0f / 64, 0, 0}, {1.0f / 64, 0, 0}, 0.0f},
        // Each body's share is its own mass fraction; the speed is kept times the restitution.
        {3, 1, 0.5f, {-3.0f / 128, 0, 0}, {1.0f / 128, 0, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        Ball a({0, 0, 0}, 0.5f, c.massA, {0, 0, 0}, {2, 0, 0}, c.restitution);
        Ball b({0.8f, 0, 0}, 0.5f, c.massB, {0, 0, 0}, {0, 0, 3}, c.restitution);
        ASSERT_TRUE(Physics::TestSphereSphere(a.sphere, b.sphere, true));
        expectNear(a.body.displacement_, c.pushA);
        expectNear(b.body.displacement_, c.pushB);
        EXPECT_NEAR(a.body.velocity_.Length(), c.speedA, 1e-5f);
        if (c.speedA > 0) {
            EXPECT_LT(a.body.velocity_.x, 0.0f);   // along the push
        }
    }
}

TEST(CollisionTest, OverlapWithAStaticSphereMovesToTheMidpointMinusTheReach) {
    Ball a({0, 0, 0}, 0.5f, 1, {0.1f, 0, 0});
    Ball wall({0.6f, 0, 0}, 0.5f, 0, {});
    ASSERT_TRUE(Physics::TestSphereSphere(a.sphere, wall.sphere, false));
    // Mid - n (R + 1/256) with Mid = 0.3 and R = 1.
    EXPECT_NEAR(a.End().x, 0.3f - 1.0f - Offset, 1e-5f);
    EXPECT_TRUE(wall.body.displacement_.IsZero());
}

TEST(CollisionTest, CoincidentCentresUseTheUnnormalisedUnitXFallback) {
    Ball a({1, 0, 1}, 1.0f, 1, {});
    Ball b({1, 0, 1}, 1.0f, 1, {});
    ASSERT_TRUE(Physics::TestSphereSphere(a.sphere, b.sphere, true));
    // n = UnitX x R with R = 2: each moves by R / 64.
    expectNear(a.body.displacement_, {-2.0f / 64, 0, 0});
    expectNear(b.body.displacement_, {2.0f / 64, 0, 0});
}

TEST(CollisionTest, SweptSpheresHitOnlyWithinTheStepAndWhenApproaching) {
    struct Case {
        const char* name;
        Vector3 start, displacement;
        bool hit;
    };
    const Case cases[] = {
        {"head-on", {0, 0, 0}, {4, 0, 0}, true},
        {"grazing", {0, 0, 0.99f}, {4, 0, 0}, true},
        {"passes beside", {0, 0, 1.01f}, {4, 0, 0}, false},
        {"stops short", {0, 0, 0}, {1.9f, 0, 0}, false},
        {"moving apart", {0, 0, 0}, {-4, 0, 0}, false},
        {"hardly moving", {1.99995f, 0, 0}, {0.00005f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ball a(c.start, 0.5f, 1, c.displacement, {1, 0, 0});
        Ball wall({3, 0, 0}, 0.5f, 0, {});
        EXPECT_EQ(Physics::TestSphereSphere(a.sphere, wall.sphere, false), c.hit);
        if (!c.hit) {
            expectNear(a.body.displacement_, c.displacement);
        }
    }
}

TEST(CollisionTest, HeadOnSweptHitReflectsHalfTheRemainderWithTheContactOffset) {
    Ball a({0, 0, 0}, 0.5f, 1, {4, 0, 0}, {1, 0, 0});
    Ball wall({3, 0, 0}, 0.5f, 0, {});
    ASSERT_TRUE(Physics::TestSphereSphere(a.sphere, wall.sphere, false));
    // Contact at x = 2 half-way through the step; half the remaining 2 units is reflected.
    EXPECT_NEAR(a.End().x, 2.0f - 1.0f - Offset, 1e-5f);
    // |Q| > 0 with p = 1, q = 0: the speed becomes 1 / sqrt(2), pointing back.
    EXPECT_NEAR(a.body.velocity_.x, -1.0f / std::sqrt(2.0f), 1e-5f);
}

TEST(CollisionTest, ResultsAreWrittenBackFlattened) {
    Ball a({0, 0, 0}, 0.5f, 1, {4, 0.2f, 0}, {1, 1, 0});
    Ball b({3, 0, 0}, 0.5f, 1, {0, -0.2f, 0}, {0, 1, 0});
    ASSERT_TRUE(Physics::TestSphereSphere(a.sphere, b.sphere, true));
    EXPECT_EQ(a.body.displacement_.y, 0.0f);
    EXPECT_EQ(a.body.velocity_.y, 0.0f);
    EXPECT_EQ(b.body.displacement_.y, 0.0f);
    EXPECT_EQ(b.body.velocity_.y, 0.0f);
}

TEST(CollisionTest, PairTestFlattensAgainstStaticSpheresRestoresHeightAndRecords) {
    Ball a({0, 5, 0}, 0.5f, 1, {0.2f, 0, 0});
    Ball pillar({0.8f, 0, 0}, 0.5f, 0, {});
    Ball far({9, 0, 0}, 0.5f, 0, {});
    // At its own height a would miss the pillar; flattened to 0 it overlaps.
    EXPECT_TRUE(Physics::TestSpherePair(a.sphere, pillar.sphere, false));
    EXPECT_EQ(a.body.position_.y, 5.0f);
    EXPECT_FALSE(Physics::TestSpherePair(a.sphere, far.sphere, false));
    EXPECT_EQ(a.body.touched_, (std::vector<PhysicsBody*>{&pillar.body}));
    EXPECT_EQ(a.body.near_, (std::vector<PhysicsBody*>{&far.body}));
    EXPECT_EQ(pillar.body.touched_, (std::vector<PhysicsBody*>{&a.body}));
    EXPECT_EQ(far.body.near_, (std::vector<PhysicsBody*>{&a.body}));
}

TEST(CollisionTest, MovingStaticBodyIsNotMovedBySpherePairs) {
    Ball a({0, 0, 0}, 0.5f, 0, {0.1f, 0, 0}, {}, 0, 0, PhysicsBody::Enabled | PhysicsBody::MovingStaticBody);
    Ball b({0.8f, 0, 0}, 0.5f, 1, {});
    ASSERT_TRUE(Physics::TestSphereSphere(a.sphere, b.sphere, true));
    expectNear(a.body.displacement_, {0.1f, 0, 0});
    expectNear(b.body.displacement_, {1.0f / 32, 0, 0});   // all of the push
}

// The wall line X = 1 of the cell at the origin, blocking from the -X side.
class WallLineTest : public ::testing::Test {
protected:
    void SetUp() override { HeightMapCollision::WallBody()->MoveTo({0, 0, 0}); }
    const ColliderLine& line() const { return HeightMapCollision::EdgeLines()[0]; }
    static constexpr float Reach = 0.25f + 1.0f / 64;
};

TEST_F(WallLineTest, DiagonalSlideKeepsTheTangentAndStopsInFrontOfTheLine) {
    Ball a({0.5f, 0, 0.2f}, 0.25f, 1, {0.5f, 0, 0.5f}, {1, 0, 1});
    ASSERT_TRUE(Physics::TestSphereLine(a.sphere, line(), true));
    EXPECT_NEAR(a.End().x, 1.0f - Reach - Offset, 1e-5f);
    EXPECT_NEAR(a.End().z, 0.7f, 1e-5f);   // the whole tangential motion
    // sqrt(2) / sqrt(2) along the response: the tangential remainder plus the offset.
    const Vector3 response(-Offset, 0, Reach);
    expectNear(a.body.velocity_, response / response.Length());
}

TEST_F(WallLineTest, HeadOnHitLeavesOnlyTheOffsetAndAVelocityAlongTheNormal) {
    Ball a({0.5f, 0, 0.5f}, 0.25f, 1, {0.5f, 0, 0}, {2, 0, 0});
    ASSERT_TRUE(Physics::TestSphereLine(a.sphere, line(), true));
    EXPECT_NEAR(a.End().x, 1.0f - Reach - Offset, 1e-5f);
    expectNear(a.body.velocity_, {-2.0f / std::sqrt(2.0f), 0, 0});
}

TEST_F(WallLineTest, MissesAndMassRules) {
    struct Case {
        const char* name;
        Vector3 start, displacement;
        float mass;
        unsigned flags;
        bool respond, hit, moved;
    };
    const unsigned on = PhysicsBody::Enabled;
    const Case cases[] = {
        {"leaving through the back", {1.1f, 0, 0.5f}, {-0.5f, 0, 0}, 1, on, true, false, false},
        {"stops short", {0.2f, 0, 0.5f}, {0.4f, 0, 0}, 1, on, true, false, false},
        {"beyond the end", {0.5f, 0, 1.4f}, {0.5f, 0, 0}, 1, on, true, false, false},
        {"respond false only answers", {0.5f, 0, 0.5f}, {0.5f, 0, 0}, 1, on, false, true, false},
        {"mass 0 is not moved", {0.5f, 0, 0.5f}, {0.5f, 0, 0}, 0, on, true, true, false},
        {"moving static counts as mass 1", {0.5f, 0, 0.5f}, {0.5f, 0, 0}, 0,
         on | PhysicsBody::MovingStaticBody, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ball a(c.start, 0.25f, c.mass, c.displacement, {1, 0, 0}, 0, 0, c.flags);
        EXPECT_EQ(Physics::TestSphereLine(a.sphere, line(), c.respond), c.hit);
        EXPECT_EQ(a.body.displacement_.x != c.displacement.x, c.moved);
    }
}

TEST_F(WallLineTest, DegenerateLinesNeverBlock) {
    const ColliderLine point(1.0f / 64, {1, 0, 0}, {1, 0, 0}, Matrix::Identity);
    const ColliderLine vertical(1.0f / 64, {1, 0, 0}, {1, 1, 0}, Matrix::Identity);
    EXPECT_TRUE(point.normal_.IsZero());
    for (const ColliderLine* l : {&point, &vertical}) {
        Ball a({0.5f, 0, 0}, 0.25f, 1, {1, 0, 0});
        EXPECT_FALSE(Physics::TestSphereLine(a.sphere, *l, true));
    }
}

namespace {

// A plane body with one plane collider; the points are given so that the normal is
// (p1 - p0) x (p2 - p0).
struct Wall {
    Wall(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Matrix& local = Matrix::Identity,
         unsigned flags = PhysicsBody::Enabled)
        : body({0, 0, 0}, 0, flags, 0, 0), plane(&body, p0, p1, p2, local) {}
    PhysicsBody body;
    ColliderPlane plane;
};

}  // namespace

TEST(CollisionTest, SphereAgainstAWallPlaneStopsInFrontOfItOrPassesWhenLeaving) {
    // The square X = 1, 0 <= y, z <= 1, normal -X.
    Wall wall({1, 0, 0}, {1, 0, 1}, {1, 1, 0});
    ASSERT_NEAR(wall.plane.normal_.x, -1.0f, 1e-6f);
    struct Case {
        const char* name;
        Vector3 start, displacement;
        bool hit;
    };
    const Case cases[] = {
        {"into the wall", {0.5f, 0.5f, 0.5f}, {0.5f, 0, 0}, true},
        {"overlapping but moving away", {0.9f, 0.5f, 0.5f}, {-0.5f, 0, 0}, false},
        {"past the widened side", {0.5f, 0.5f, 1.4f}, {0.5f, 0, 0}, false},
        {"out of the bounding distance", {-3.0f, 0.5f, 0.5f}, {4.5f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ball a(c.start, 0.25f, 1, c.displacement, {1, 0, 0});
        EXPECT_EQ(Physics::TestSpherePlane(a.sphere, wall.plane), c.hit);
        if (c.hit) {
            EXPECT_NEAR(a.End().x, 0.75f - Offset, 1e-5f);
        } else {
            expectNear(a.body.displacement_, c.displacement);
        }
    }
    // Without the bounding-distance rejection the far sphere is stopped too.
    Wall unbounded({1, 0, 0}, {1, 0, 1}, {1, 1, 0}, Matrix::Identity,
                   PhysicsBody::Enabled | PhysicsBody::UnboundedPlanes);
    Ball a({-3.0f, 0.5f, 0.5f}, 0.25f, 1, {4.5f, 0, 0});
    EXPECT_TRUE(Physics::TestSpherePlane(a.sphere, unbounded.plane));
}

TEST(CollisionTest, PlanesWithAZeroLengthEdgeAreSkipped) {
    // p1 = p0; turned upright by the local matrix so that its (fallback) normal is
    // horizontal, and met head-on.
    Wall wall({1, 0, 0}, {1, 0, 0}, {1, 0, 1}, Matrix::RotationAxisAngle({0, 0, 1}, Talvek::Degree(90.0f)),
              PhysicsBody::Enabled | PhysicsBody::UnboundedPlanes);
    const Vector3 n = wall.plane.WorldNormal();
    ASSERT_NEAR(std::fabs(n.x), 1.0f, 1e-6f);
    Ball a(Vector3(1, 0, 0.5f) + n * 0.5f, 0.25f, 1, -n);
    EXPECT_FALSE(Physics::TestSpherePlane(a.sphere, wall.plane));
    expectNear(a.body.displacement_, -n);
}

TEST(CollisionTest, DegeneratePlanesGetAnUpwardNormal) {
    PhysicsBody body({}, 0, PhysicsBody::Enabled, 0, 0);
    const ColliderPlane collinear(&body, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, Matrix::Identity);
    EXPECT_EQ(collinear.normal_.y, 1.0f);
    const ColliderPlane square(&body, {0, 0, 0}, {0, 0, 3}, {4, 0, 0}, Matrix::Identity);
    EXPECT_EQ(square.boundingRadius_, 5.0f);
}

TEST(CollisionTest, PointQuadSweep) {
    // The unit square in the plane y = 0, normal up; a point falling through it.
    const Physics::Quad quad{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    struct Case {
        const char* name;
        Vector3 origin, direction;
        bool hit;
    };
    const Case cases[] = {
        {"through the middle", {0.5f, 1, 0.5f}, {0, -2, 0}, true},
        {"on an edge", {1.0f, 1, 0.5f}, {0, -2, 0}, true},
        {"beside it", {1.5f, 1, 0.5f}, {0, -2, 0}, false},
        {"stops above", {0.5f, 1, 0.5f}, {0, -0.5f, 0}, false},
        {"starts below", {0.5f, -1, 0.5f}, {0, -2, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 direction = c.direction;
        Vector3 velocity(0, -3, 0);
        Vector3 point(9, 9, 9);
        float depth = 0;
        EXPECT_EQ(Physics::SweepPointQuad(c.origin, direction, velocity, quad, depth, false, &point), c.hit);
        EXPECT_NEAR(point.y, 0.0f, 1e-6f);   // written before any rejection
        expectNear(direction, c.direction);  // respond false changes nothing
    }
    // Responding: the end comes back 1/256 above the plane, the velocity along what is left.
    Vector3 direction(1, -2, 0);
    Vector3 velocity(0, -3, 0);
    float depth = 0;
    ASSERT_TRUE(Physics::SweepPointQuad({0.25f, 1, 0.5f}, direction, velocity, quad, depth, true));
    EXPECT_NEAR(depth, 1.0f, 1e-6f);
    expectNear(direction, {1, -1 + Offset, 0});
    const Vector3 slide(0.5f, Offset, 0);
    expectNear(velocity, slide / slide.Length() * 3);
}

TEST(CollisionTest, SlopedPlanesAlsoPushSideways) {
    // A wall leaning back (normal Y 0.28): the end is pushed out along the normal and, in
    // addition, by the horizontal normal x |n.y| / 8.
    const Vector3 n(-0.96f, 0.28f, 0);
    const Vector3 up = Vector3(0.28f, 0.96f, 0) * 10;
    const Physics::Quad quad{up * -0.5f + Vector3(0, 0, -5), up, {0, 0, 10}, n};
    Vector3 direction(2, 0, 0);
    Vector3 velocity(1, 0, 0);
    float depth = 0;
    const Vector3 origin(-1, 0, 0);
    ASSERT_TRUE(Physics::SweepPointQuad(origin, direction, velocity, quad, depth, true));
    const Vector3 end = origin + direction;
    const Vector3 side = Vector3(n.x, 0, n.z) * (0.28f / 8);
    EXPECT_NEAR((end - side).Dot(n), Offset, 1e-5f);   // 1/256 in front without the push
    EXPECT_NEAR(end.z, 0.0f, 1e-6f);
}

TEST(CollisionTest, CollidersNeverAnswerIntersects) {
    PhysicsBody body({}, 0, PhysicsBody::Enabled, 1, 0);
    const ColliderSphere a(&body, Matrix::Identity, 1);
    const ColliderSphere b(&body, Matrix::Identity, 1);
    EXPECT_FALSE(a.Intersects(b, nullptr));
}
