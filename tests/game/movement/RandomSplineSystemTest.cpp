/*
 * Checks a flier that follows a cubic B-spline over four control points, from the curve formulas
 * alone to whole updates of an entity. When the curve parameter t passes 1, the points shift down
 * by one, a new fourth point is chosen and the counter goes up. The tests set t, the counter or
 * the points directly, after the entity is made, because creating it already draws the first
 * points.
 */
#include "game/movement/RandomSplineSystem.h"

#include <cmath>

#include "game/physics/KinematicBody.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class RandomSplineSystemTest : public EntityFixture {
protected:
    Talvek::EntityHandle flier(const Vector3& at) {
        return make("Bat", {transformAt(at), Record(ComponentTypeId::KinematicBody),
                            Record(RandomSplineSystem::Id)});
    }
    static Vector3 velocity(const Talvek::EntityHandle& entity) {
        KinematicBodyHandle body = entity.Get<KinematicBodyHandle>();
        return body.Body()->velocity_;
    }
};

TEST_F(RandomSplineSystemTest, CurveAndTangentOfASegment) {
    const Vector3 line[4] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0)};
    // The curve starts near the second point, not the first: (P0 + 4 P1 + P2) / 6 = (0 + 4 + 2) /
    // 6 = 1.
    EXPECT_VEC3(RandomSplineSystem::BSplinePoint(line, 0.0f), Vector3(1, 0, 0));
    EXPECT_VEC3(RandomSplineSystem::BSplinePoint(line, 0.5f), Vector3(1.5f, 0, 0));
    EXPECT_VEC3(RandomSplineSystem::BSplineTangent(line, 0.25f), Vector3(1, 0, 0));
    // A parameter outside 0 to 1 yields the zero vector instead of extending the curve.
    EXPECT_VEC3(RandomSplineSystem::BSplinePoint(line, 1.5f), Vector3(0, 0, 0));
    const Vector3 bent[4] = {Vector3(0, 0, 0), Vector3(0, 0, 6), Vector3(6, 0, 6), Vector3(6, 6, 0)};
    EXPECT_VEC3(RandomSplineSystem::BSplinePoint(bent, 1.0f), Vector3(5, 1, 5));   // (P1 + 4 P2 + P3) / 6
    EXPECT_VEC3(RandomSplineSystem::BSplineTangent(bent, 0.0f), Vector3(3, 0, 3));  // (P2 - P0) / 2
}

TEST_F(RandomSplineSystemTest, KeepInsidePullsOnlyOutwardPointsHalfway) {
    // The height of 5 is far from the points' own, showing that distance is measured in x and z
    // only. The outward point, 3 away against 1 before, moves halfway to this centre, (1 + 4) / 2
    // = 2.5, and keeps its y. The inward one is also 3 away, but came from 5, so it stays.
    const Vector3 c(1, 5, 1);
    const struct {
        const char* name;
        Vector3 previous, point, expected;
    } cases[] = {
        {"inside", {1, 0, 1}, {1.5f, 2, 1}, {1.5f, 2, 1}},
        {"outward", {2, 0, 1}, {4, 2, 1}, {2.5f, 2, 1}},
        {"inward", {6, 0, 1}, {4, 2, 1}, {4, 2, 1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Vector3 point = k.point;
        RandomSplineSystem::KeepInside(c, 1.0f, k.previous, point);
        EXPECT_VEC3(point, k.expected);
    }
}

TEST_F(RandomSplineSystemTest, AnInactiveFlierStaysAndKeepsItsBodyVelocity) {
    auto bat = flier({2, 1, 2});
    KinematicBodyHandle body = handleOf<KinematicBodyHandle>(bat);
    body.Velocity(Vector3(1, 0, 0));
    world_->Update(0.5f);
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(bat).Position(), Vector3(2, 1, 2));
    EXPECT_VEC3(velocity(bat), Vector3(1, 0, 0));
    // Awake drew the first points from the anchor.
    const RandomSplineHandle spline = handleOf<RandomSplineHandle>(bat);
    EXPECT_VEC3(spline.Point(0), Vector3(2, 1, 2));
    EXPECT_VEC3(spline.Anchor(), Vector3(2, 1, 2));
}

TEST_F(RandomSplineSystemTest, ASwoopPassesThroughThePlayerAndOneLongFrameAddsOnePoint) {
    make("Player", {transformAt({4, 0, -3})});
    auto bat = flier({0, 1, 0});
    RandomSplineHandle spline = handleOf<RandomSplineHandle>(bat);
    spline.Active(1);
    spline.Counter(1);
    // Just short of the segment's end, so that the next 0.1 seconds cross it and force a shift.
    spline.T(0.999f);
    // Copied before the update, since the shift overwrites the stored points.
    const Vector3 p3 = spline.Point(3);
    world_->Update(0.1f);
    EXPECT_VEC3(spline.Point(2), p3);
    EXPECT_VEC3(spline.Point(3), Vector3(4, 0, -3));   // the player's point, exactly
    EXPECT_EQ(spline.Counter(), 2);
    EXPECT_VEC3(velocity(bat), Vector3(0, 0, 0));
    spline.T(0.999f);
    world_->Update(0.1f);
    EXPECT_EQ(spline.Counter(), 3);
    // After the shift these are the two points before the new one, so the flier carries on in the
    // same horizontal direction and climbs 0.5, whatever the height difference between them.
    const Vector3 d = spline.Point(2) - spline.Point(1);
    EXPECT_VEC3(spline.Point(3), spline.Point(2) + Vector3(d.x, 0.5f, d.z));

    // Far more than one segment in one frame: still a single shift, t back below 1.
    const Vector3 p1 = spline.Point(1);
    // The excess time is dropped rather than spent on further segments: the old second point
    // becomes the first, and the counter rises by just one.
    world_->Update(100.0f);
    EXPECT_VEC3(spline.Point(0), p1);
    EXPECT_LT(spline.T(), 1.0f);
    EXPECT_EQ(spline.Counter(), 4);
}

TEST_F(RandomSplineSystemTest, CoincidentPointsStepAsIfAlongAUnitTangent) {
    auto bat = flier({1, 1, 1});
    RandomSplineHandle spline = handleOf<RandomSplineHandle>(bat);
    // Four equal points give a tangent of zero length, which can neither scale the step in t nor
    // supply a heading.
    for (int n = 0; n < 4; ++n) {
        spline.Point(n) = Vector3(1, 1, 1);
    }
    handleOf<Talvek::TransformHandle>(bat).Rotation(Vector3(0, 20, 0));
    spline.Active(1);
    world_->Update(0.5f);
    EXPECT_FLOAT_EQ(spline.T(), 0.5f);   // speed 1 over a tangent taken as 1 long
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(bat).Position(), Vector3(1, 1, 1));
    EXPECT_FLOAT_EQ(handleOf<Talvek::TransformHandle>(bat).Rotation().y, 20.0f);   // heading kept
}

TEST_F(RandomSplineSystemTest, SpeedChangesBlendAndATimeOfZeroAppliesAtOnce) {
    auto bat = flier({0, 1, 0});
    RandomSplineHandle spline = handleOf<RandomSplineHandle>(bat);
    // The ignored call must leave the change time at 1, not store the 5.
    spline.ChangeSpeed(1.0f, 5.0f);   // already the target: nothing
    EXPECT_FLOAT_EQ(spline.ChangeTime(), 1.0f);
    // The target is set at once, but the base speed only follows when an update runs.
    spline.ChangeSpeed(3.0f, 0.0f);
    EXPECT_FLOAT_EQ(spline.TargetSpeed(), 3.0f);
    spline.Active(1);
    world_->Update(0.1f);
    EXPECT_FLOAT_EQ(spline.BaseSpeed(), 3.0f);   // the change finished on the next update
    spline.ChangeSpeed(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(spline.ChangeTimer(), 0.0f);   // to a standstill: from the start, no NaN
    world_->Update(1.0f);
    EXPECT_TRUE(std::isfinite(spline.T()));
    // One of the two seconds has passed, so the slowdown is still under way.
    EXPECT_FLOAT_EQ(spline.ChangeTimer(), 1.0f);
}

}  // namespace
}  // namespace Quillmoor::Testing
