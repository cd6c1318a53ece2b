#include "game/movement/SteeringSystem.h"

#include <cmath>
#include <vector>

#include "game/movement/PathfindGrid.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/KinematicBody.h"
#include "tests/game/movement/WalledMap.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

// Steering on the 8 × 8 walled map.
class SteeringSystemTest : public EntityFixture {
protected:
    void map(bool wall) { buildWalledMap(wall); }
    void TearDown() override {
        EntityFixture::TearDown();
        PathfindGrid::Instance().Build();   // no map: empty
    }
    Talvek::EntityHandle walker(const Vector3& at, float radius) {
        std::vector<Record> records{transformAt(at), Record(ComponentTypeId::KinematicBody)};
        if (radius > 0.0f) {
            records.push_back(Record(ColliderSphereSystem::Id).Set("Radius", radius));
        }
        records.push_back(Record(SteeringSystem::Id));
        return make("Walker", records);
    }
    static unsigned reservedCount() {
        unsigned count = 0;
        for (int8_t byte : PathfindGrid::Instance().occupancy_) {
            count += byte == 1 ? 1 : 0;
        }
        return count;
    }
    static bool reserved(unsigned x, unsigned z) { return PathfindGrid::Instance().occupancy_[z * 8 + x] == 1; }
    static Vector3 velocity(const Talvek::EntityHandle& entity) {
        KinematicBodyHandle body = entity.Get<KinematicBodyHandle>();
        return body.Body()->velocity_;
    }
};

TEST_F(SteeringSystemTest, FootprintsFollowTheWalkerAndStopAndDeinitReleaseThem) {
    map(false);
    auto big = walker({3.5f, 0, 3.5f}, 1.0f);
    auto small = walker({6.5f, 0, 6.5f}, 0.0f);
    SteeringHandle steering = handleOf<SteeringHandle>(big);
    EXPECT_FLOAT_EQ(steering.FootprintSize(), 1.0f);
    EXPECT_FLOAT_EQ(handleOf<SteeringHandle>(small).FootprintSize(), 0.0f);
    ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(3.5f, 0.5f), steering));
    ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(6.5f, 1.5f), handleOf<SteeringHandle>(small)));
    frame();
    // Radius 1 with cells of side 1: a 2 × 2 block whose largest corner is the walker's own cell,
    // and the next cell's block; the walker without a sphere reserves nothing.
    EXPECT_TRUE(reserved(2, 2) && reserved(3, 2) && reserved(2, 3) && reserved(3, 3));
    EXPECT_VEC3(steering.NextCell().x >= 0 ? Vector3(steering.NextCell().x, 0, steering.NextCell().y) : Vector3(),
                Vector3(3, 0, 2));
    EXPECT_EQ(reservedCount(), 6u);   // (2..3, 1..3)
    frame();   // the next frame walks
    EXPECT_LT(velocity(big).z, 0.0f);

    SteeringSystem::Stop(steering);
    EXPECT_VEC3(velocity(big), Vector3(0, 0, 0));
    EXPECT_LT(steering.NextCell().x, 0.0f);
    EXPECT_LT(steering.Goal().x, 0.0f);
    EXPECT_FALSE(steering.Moving());
    EXPECT_EQ(steering.ReservedCell().x, 3.0f);
    EXPECT_EQ(steering.ReservedCell().y, 3.0f);
    EXPECT_EQ(reservedCount(), 4u);
    world_->Deinit();
    EXPECT_EQ(reservedCount(), 0u);   // no ghost reservations
}

TEST_F(SteeringSystemTest, AStraightGoalIsWalkedGreedilyCellByCell) {
    map(false);
    auto entity = walker({1.5f, 0, 1.5f}, 0.25f);
    SteeringHandle steering = handleOf<SteeringHandle>(entity);
    steering.Speed(4.0f);
    ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(1.5f, 4.5f), steering));
    std::vector<Vector2> nextCells;
    for (int f = 0; f < 120 && steering.ReplanCounter() >= 0; ++f) {
        frame();
        const Vector2 next = steering.NextCell();
        if (next.x >= 0 && (nextCells.empty() || nextCells.back().x != next.x || nextCells.back().y != next.y)) {
            nextCells.push_back(next);
        }
        EXPECT_LE(steering.ReplanCounter(), 10);
    }
    ASSERT_EQ(nextCells.size(), 3u);
    for (size_t i = 0; i < nextCells.size(); ++i) {
        EXPECT_EQ(nextCells[i].x, 1.0f);
        EXPECT_EQ(nextCells[i].y, float(i + 2));
    }
    // At the goal no neighbour is closer: the plan from the goal cell to itself is empty, so the
    // walker stands and waits for a different goal.
    EXPECT_EQ(steering.ReplanCounter(), -1);
    EXPECT_VEC3(velocity(entity), Vector3(0, 0, 0));
    ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(1.5f, 4.5f), steering));
    EXPECT_EQ(steering.ReplanCounter(), -1);
    ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(2.5f, 4.5f), steering));
    EXPECT_EQ(steering.ReplanCounter(), 0);
}

TEST_F(SteeringSystemTest, AGoalBehindAWallIsPlannedAfterSixStuckFrames) {
    map(true);
    auto entity = walker({3.5f, 0, 4.5f}, 0.25f);
    SteeringHandle steering = handleOf<SteeringHandle>(entity);
    ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(5.5f, 4.5f), steering));
    for (int f = 1; f <= 5; ++f) {
        frame();
        EXPECT_TRUE(steering.Path().empty());
        EXPECT_EQ(steering.ReplanCounter(), 2 * f);
    }
    frame();
    EXPECT_FALSE(steering.Path().empty());
    EXPECT_EQ(steering.Path().front(), 4u * 8u + 5u);   // the goal end first
    EXPECT_EQ(steering.ReplanCounter(), 0);
    for (int f = 0; f < 600; ++f) {
        frame();
        const Vector3 at = handleOf<Talvek::TransformHandle>(entity).WorldPosition();
        ASSERT_TRUE(at.x > 0 && at.x < 8 && at.z > 0 && at.z < 8);
    }
    const Vector3 at = handleOf<Talvek::TransformHandle>(entity).WorldPosition();
    EXPECT_EQ(PathfindGrid::Instance().WorldToCell(at.x, at.z).column, 5u);
    EXPECT_EQ(PathfindGrid::Instance().WorldToCell(at.x, at.z).row, 4u);
}

// A 16 × 8 open map (cells one unit wide) with a short wall between columns 3 and 4 over
// rows 3..5: a walker at (3, 4) heading for (5, 4) is stuck and plans round the wall's end.
void shortWallMap() {
    TileMap& tiles = TileMap::Instance();
    ASSERT_TRUE(tiles.Create(16, 8, 1));
    for (uint32_t z = 0; z < 8; ++z) {
        for (uint32_t x = 0; x < 16; ++x) {
            tiles.SetCellFlag(x, z, 7, true);
        }
    }
    for (uint32_t z = 3; z <= 5; ++z) {
        tiles.SetCellFlag(3, z, 0, true);
        tiles.SetCellFlag(4, z, 2, true);
    }
    tiles.ComputeClearance();
    PhysicsWorld::Instance().Build();
}

TEST_F(SteeringSystemTest, APlannedPathFeedsTheNextCellsUntilThreeAreLeft) {
    shortWallMap();
    auto entity = walker({3.5f, 0, 4.5f}, 0.25f);
    SteeringHandle steering = handleOf<SteeringHandle>(entity);
    steering.Speed(2.0f);
    ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(5.5f, 4.5f), steering));
    for (int f = 0; f < 10 && steering.Path().empty(); ++f) {
        frame();
    }
    // Round the wall's north end: (3,5) (3,6) (4,6) (5,5) (5,4), listed goal first.
    const std::vector<unsigned> planned = steering.Path();
    ASSERT_EQ(planned.size(), 5u);
    EXPECT_EQ(planned.front(), 4u * 16u + 5u);
    EXPECT_EQ(planned.back(), 5u * 16u + 3u);
    std::vector<Vector2> nextCells;
    std::vector<size_t> pathLeft;
    for (int f = 0; f < 240 && steering.ReplanCounter() >= 0; ++f) {
        frame();
        const Vector2 next = steering.NextCell();
        if (next.x >= 0 && (nextCells.empty() || nextCells.back().x != next.x || nextCells.back().y != next.y)) {
            nextCells.push_back(next);
            pathLeft.push_back(steering.Path().size());
        }
    }
    // Two cells from the path, the start end first; with three left it is dropped and the rest
    // walked greedily to the goal.
    ASSERT_GE(nextCells.size(), 3u);
    EXPECT_EQ(nextCells[0].x, 3.0f);
    EXPECT_EQ(nextCells[0].y, 5.0f);
    EXPECT_EQ(nextCells[1].x, 3.0f);
    EXPECT_EQ(nextCells[1].y, 6.0f);
    EXPECT_EQ(pathLeft[0], 4u);
    EXPECT_EQ(pathLeft[1], 0u);
    const Vector3 at = handleOf<Talvek::TransformHandle>(entity).WorldPosition();
    EXPECT_EQ(PathfindGrid::Instance().WorldToCell(at.x, at.z).column, 5u);
    EXPECT_EQ(PathfindGrid::Instance().WorldToCell(at.x, at.z).row, 4u);
}

TEST_F(SteeringSystemTest, AGoalMovedMoreThanFiveCellsFromThePathsEndIsPlannedAgain) {
    const struct {
        float goalX;
        bool replans;
    } cases[] = {{11.5f, true}, {10.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goalX);
        resetWorld();
        shortWallMap();
        auto entity = walker({3.5f, 0, 4.5f}, 0.25f);
        SteeringHandle steering = handleOf<SteeringHandle>(entity);
        ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(5.5f, 4.5f), steering));
        for (int f = 0; f < 10 && steering.Path().empty(); ++f) {
            frame();
        }
        ASSERT_EQ(steering.Path().front(), 4u * 16u + 5u);
        ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(c.goalX, 4.5f), steering));
        frame();   // the next cell choice
        EXPECT_EQ(steering.Path().front(), c.replans ? 4u * 16u + unsigned(c.goalX) : 4u * 16u + 5u);
    }
}

TEST_F(SteeringSystemTest, RotationLockZeroWalksWithoutTurning) {
    map(false);
    auto entity = make("Walker", {transformAt({1.5f, 0, 1.5f}, {0, 37, 0}),
                                  Record(ComponentTypeId::KinematicBody),
                                  Record(SteeringSystem::Id).Set("RotationLock", 0u)});
    SteeringHandle steering = handleOf<SteeringHandle>(entity);
    steering.Speed(4.0f);
    ASSERT_TRUE(SteeringSystem::MoveTo(Vector2(5.5f, 5.5f), steering));
    for (int f = 0; f < 60; ++f) {
        frame();
    }
    const Talvek::TransformHandle transform = handleOf<Talvek::TransformHandle>(entity);
    EXPECT_GT(transform.WorldPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(transform.Rotation().y, 37.0f);
}

TEST_F(SteeringSystemTest, TurnsTakeTheShortWayAndTheirTimeFromTheRate) {
    auto entity = make("Turner", {transformAt({0, 0, 0}, {0, 170, 0}), Record(SteeringSystem::Id)});
    SteeringHandle steering = handleOf<SteeringHandle>(entity);
    const float target = Talvek::Radian(-170.0f * Talvek::Math::PI / 180.0f).Radians();
    SteeringSystem::TurnTo(Vector3(std::sin(target), 0, -std::cos(target)), steering);
    EXPECT_NEAR(steering.TargetYaw(), target, 1e-4f);
    EXPECT_FLOAT_EQ(steering.TurnTime(), 0.2f);
    world_->Update(0.1f);
    EXPECT_NEAR(std::fabs(handleOf<Talvek::TransformHandle>(entity).Rotation().y), 180.0f, 0.1f);   // not through 0
    world_->Update(0.1f);
    EXPECT_NEAR(handleOf<Talvek::TransformHandle>(entity).Rotation().y, -170.0f, 1e-3f);

    struct Case {
        float currentDegrees;
        float targetYaw;
        float turnTime;
    } cases[] = {{0.0f, 2.0f, 2.0f}, {4.0f * 180.0f / Talvek::Math::PI, 0.0f, 0.858407f}};
    for (const Case& c : cases) {
        handleOf<Talvek::TransformHandle>(entity).Rotation(Vector3(0, c.currentDegrees, 0));
        SteeringSystem::TurnTo(Vector3(std::sin(c.targetYaw), 0, -std::cos(c.targetYaw)), steering);
        steering.TurnRate(1.0f);
        EXPECT_NEAR(steering.TurnTime(), c.turnTime, 1e-4f);
    }
    SteeringSystem::StopTurning(steering);
    EXPECT_FLOAT_EQ(steering.TurnProgress(), 1.0f);
    EXPECT_NEAR(steering.TargetYaw(), 4.0f, 1e-4f);
}

}  // namespace
}  // namespace Quillmoor::Testing
