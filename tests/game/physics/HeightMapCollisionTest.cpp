#include "game/physics/HeightMapCollision.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/physics/Collider.h"
#include "game/physics/PhysicsBody.h"
#include "tests/game/physics/PhysicsFixture.h"

using Quillmoor::ColliderSphere;
using Quillmoor::HeightMapCollision;
using Quillmoor::PhysicsBody;
using Quillmoor::TileMap;
using Talvek::Matrix;
using Talvek::Vector3;
namespace TileFlag = Quillmoor::TileFlag;

namespace {

constexpr unsigned Mover = PhysicsBody::Enabled | PhysicsBody::CollisionLayerEnvironment;
constexpr float Radius = 0.25f;
constexpr float Reach = Radius + HeightMapCollision::WallRadius;

struct Walker {
    Walker(const Vector3& position, const Vector3& displacement, unsigned flags = Mover, float mass = 1.0f)
        : body(position, 0.0f, flags, mass, 0.0f), sphere(&body, Matrix::Identity, Radius) {
        body.displacement_ = displacement;
        body.velocity_ = displacement;
    }
    bool Resolve(bool respond = true) { return HeightMapCollision::Resolve({&sphere}, respond); }
    Vector3 End() const { return body.position_ + body.displacement_; }

    PhysicsBody body;
    ColliderSphere sphere;
};

class HeightMapCollisionTest : public Quillmoor::Testing::PhysicsFixture {};

}  // namespace

TEST_F(HeightMapCollisionTest, WithoutAMapNothingIsTested) {
    Walker w({0.5f, 1, 0.5f}, {3, 0, 0});
    EXPECT_FALSE(w.Resolve());
    EXPECT_FALSE(HeightMapCollision::ResolveAirborne({&w.sphere}));
    EXPECT_EQ(w.body.displacement_.x, 3.0f);
    EXPECT_EQ(w.body.previousPosition_.y, 1.0f);   // not even flattened
    EXPECT_TRUE(w.body.near_.empty());
}

TEST_F(HeightMapCollisionTest, CellRangeCoversTheSweptCircleClampedIntoTheMap) {
    makeMap(6, 4);
    struct Case {
        Vector3 centre, displacement;
        HeightMapCollision::Range range;
    };
    const Case cases[] = {
        {{2.5f, 0, 1.5f}, {1, 0, 0}, {2, 3, 1, 1}},
        {{2.5f, 0, 1.5f}, {-1, 0, -1}, {1, 2, 0, 1}},
        {{2.74f, 0, 1.5f}, {0, 0, 0}, {2, 3, 1, 1}},     // widened by 1/64 over the border
        {{-3, 0, 9}, {-5, 0, 5}, {0, 0, 3, 3}},          // wholly outside: the border cells
        {{1e30f, 0, -1e30f}, {0, 0, 0}, {5, 5, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto r = HeightMapCollision::CellRange(c.centre, Radius, c.displacement);
        EXPECT_EQ(r.lowX, c.range.lowX);
        EXPECT_EQ(r.highX, c.range.highX);
        EXPECT_EQ(r.lowZ, c.range.lowZ);
        EXPECT_EQ(r.highZ, c.range.highZ);
    }
}

TEST_F(HeightMapCollisionTest, ASetEdgeHoldsMoversLeavingThroughItOnly) {
    makeMap(2, 1);
    setFlags(0, 0, TileFlag::Walkable | TileFlag::WallEast);
    Walker out({0.5f, 2, 0.5f}, {0.6f, 0, 0});
    EXPECT_TRUE(out.Resolve());
    EXPECT_NEAR(out.End().x, 1.0f - Reach - 1.0f / 256, 1e-5f);
    EXPECT_EQ(out.body.position_.y, 2.0f);
    EXPECT_EQ(out.body.touched_, (std::vector<PhysicsBody*>{HeightMapCollision::WallBody()}));

    Walker in({1.3f, 0, 0.5f}, {-0.6f, 0, 0});   // from the open side
    EXPECT_FALSE(in.Resolve());
    EXPECT_FLOAT_EQ(in.End().x, 0.7f);
    EXPECT_EQ(in.body.near_, (std::vector<PhysicsBody*>{HeightMapCollision::WallBody()}));
}

TEST_F(HeightMapCollisionTest, EachOfTheFourEdgesHoldsAMoverInItsCell) {
    struct Case {
        uint8_t bit;
        Vector3 motion;
    };
    const Case cases[] = {
        {TileFlag::WallEast, {0.6f, 0, 0}},
        {TileFlag::WallNorth, {0, 0, 0.6f}},
        {TileFlag::WallWest, {-0.6f, 0, 0}},
        {TileFlag::WallSouth, {0, 0, -0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bit));
        makeMap(3, 3);
        setFlags(1, 1, TileFlag::Walkable | c.bit);
        Walker w({1.5f, 0, 1.5f}, c.motion);
        EXPECT_TRUE(w.Resolve());
        const Vector3 end = w.End();
        EXPECT_GE(end.x, 1.0f + Reach);
        EXPECT_LE(end.x, 2.0f - Reach);
        EXPECT_GE(end.z, 1.0f + Reach);
        EXPECT_LE(end.z, 2.0f - Reach);
        TearDown();
    }
}

TEST_F(HeightMapCollisionTest, ClearSharedEdgesBlockOnlyAcrossAHalfStep) {
    struct Case {
        const char* name;
        uint8_t centreFlags, centreShape, neighbourCode, neighbourFlags;
        bool blocks;
    };
    const uint8_t W = TileFlag::Walkable;
    const Case cases[] = {
        {"equal heights", W, 0, 128, W, false},
        {"one step up", W, 0, 129, W, true},
        {"one step down", W, 0, 127, W, true},
        // Bit 0 is the highest set bit; the north edge above it is still looked at.
        {"one step up beside an east wall", W | TileFlag::WallEast, 0, 129, W, true},
        {"a slope meeting the step", W, 6, 129, W, false},
        {"neighbour not walkable", W, 0, 129, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeMap(3, 3);
        setFlags(1, 1, c.centreFlags);
        setGround(1, 1, c.centreShape, 128);
        setFlags(1, 2, c.neighbourFlags);
        setGround(1, 2, 0, c.neighbourCode);
        Walker w({1.5f, 0, 1.5f}, {0, 0, 0.8f});
        EXPECT_EQ(w.Resolve(), c.blocks);
        EXPECT_EQ(w.End().z <= 2.0f - Reach, c.blocks) << w.End().z;
        TearDown();
    }
}

TEST_F(HeightMapCollisionTest, DiagonalsBlockFromBothSides) {
    struct Case {
        uint8_t bit;
        Vector3 start, motion;
    };
    // Side of the cell-local point (x, z) against each diagonal: x - z for the rising one,
    // x + z - 1 for the falling one.
    const Case cases[] = {
        {TileFlag::DiagonalRising, {0.75f, 0, 0.25f}, {-0.5f, 0, 0.5f}},
        {TileFlag::DiagonalRising, {0.25f, 0, 0.75f}, {0.5f, 0, -0.5f}},
        {TileFlag::DiagonalFalling, {0.25f, 0, 0.25f}, {0.5f, 0, 0.5f}},
        {TileFlag::DiagonalFalling, {0.75f, 0, 0.75f}, {-0.5f, 0, -0.5f}},
    };
    for (const Case& c : cases) {
        makeMap(3, 3);
        setFlags(1, 1, TileFlag::Walkable | c.bit);
        const Vector3 cell(1, 0, 1);
        Walker w(cell + c.start, c.motion);
        EXPECT_TRUE(w.Resolve());
        const Vector3 start = c.start;
        const Vector3 end = w.End() - cell;
        auto side = [&c](const Vector3& p) {
            return c.bit == TileFlag::DiagonalRising ? p.x - p.z : p.x + p.z - 1.0f;
        };
        EXPECT_GT(side(start) * side(end), 0.0f) << end;
        TearDown();
    }
}

TEST_F(HeightMapCollisionTest, AirborneMoversMeetOnlySetEdges) {
    makeMap(3, 3);
    setGround(1, 2, 0, 130);                                      // a full unit up to the north
    setFlags(1, 1, TileFlag::Walkable | TileFlag::WallEast);
    const unsigned airborne = Mover | PhysicsBody::Airborne;
    Walker north({1.5f, 4, 1.5f}, {0, 0, 0.8f}, airborne);
    EXPECT_FALSE(north.Resolve(false));   // airborne movers always respond, and pass the step
    EXPECT_FLOAT_EQ(north.End().z, 2.3f);
    Walker east({1.5f, 4, 1.5f}, {0.8f, 0, 0}, airborne);
    EXPECT_TRUE(HeightMapCollision::ResolveAirborne({&east.sphere}));
    EXPECT_NEAR(east.End().x, 2.0f - Reach - 1.0f / 256, 1e-5f);
    EXPECT_EQ(east.body.position_.y, 4.0f);
}

TEST_F(HeightMapCollisionTest, MoversThatCannotMeetWallsPassUntouched) {
    struct Case {
        const char* name;
        unsigned flags;
        float mass;
        Vector3 motion;
    };
    const Case cases[] = {
        {"no environment layer", PhysicsBody::Enabled | PhysicsBody::CollisionLayer0, 1, {0.8f, 0, 0}},
        {"static", Mover, 0, {0.8f, 0, 0}},
        {"disabled", PhysicsBody::CollisionLayerEnvironment, 1, {0.8f, 0, 0}},
        {"hardly moving", Mover, 1, {0.00005f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeMap(1, 1);
        setFlags(0, 0, TileFlag::Walkable | TileFlag::WallEast);
        Walker w({0.9f, 3, 0.5f}, c.motion, c.flags, c.mass);
        EXPECT_FALSE(w.Resolve());
        EXPECT_EQ(w.body.displacement_.x, c.motion.x);
        EXPECT_EQ(w.body.position_.y, 3.0f);
        EXPECT_TRUE(w.body.near_.empty() && w.body.touched_.empty());
        TearDown();
    }
}

TEST_F(HeightMapCollisionTest, RespondFalseOnlyAnswers) {
    makeMap(1, 1);
    setFlags(0, 0, TileFlag::Walkable | TileFlag::WallEast);
    Walker w({0.5f, 0, 0.5f}, {0.8f, 0, 0});
    EXPECT_TRUE(w.Resolve(false));
    EXPECT_EQ(w.body.displacement_.x, 0.8f);
    EXPECT_EQ(w.body.velocity_.x, 0.8f);
}

TEST_F(HeightMapCollisionTest, RangesPastTheBorderTestTheBorderCellsOnly) {
    makeMap(2, 1);
    setFlags(1, 0, TileFlag::Walkable | TileFlag::WallEast);
    Walker held({1.5f, 0, 0.5f}, {3, 0, 2});
    EXPECT_TRUE(held.Resolve());
    EXPECT_LE(held.End().x, 2.0f - Reach);
    setFlags(1, 0, TileFlag::Walkable);
    Walker unheld({1.5f, 0, 0.5f}, {3, 0, -2});
    EXPECT_FALSE(unheld.Resolve());
    EXPECT_FLOAT_EQ(unheld.End().x, 4.5f);
}
