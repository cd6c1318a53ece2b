#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "game/movement/PathfindGrid.h"
#include "game/framework/TileMap.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {
namespace {

using Cells = std::vector<std::pair<uint32_t, uint32_t>>;

// An 8 × 8 walled map of one sub-cell per tile (cell = tile, half size 0.5), all walkable, with an
// optional wall along x = 4 from z = 1 to the far edge (a gap at row 0), and a water tile.
class PathfindGridTest : public testing::Test {
protected:
    void build(bool wall, bool water = false) {
        TileMap& map = TileMap::Instance();
        ASSERT_TRUE(map.Create(8, 8, 1));
        for (uint32_t z = 0; z < 8; ++z) {
            for (uint32_t x = 0; x < 8; ++x) {
                map.SetCellFlag(x, z, 7, true);
            }
        }
        for (uint32_t i = 0; i < 8; ++i) {   // walls round the edge keep clearance quick to measure
            map.SetCellFlag(0, i, 2, true);
            map.SetCellFlag(7, i, 0, true);
            map.SetCellFlag(i, 0, 3, true);
            map.SetCellFlag(i, 7, 1, true);
        }
        if (wall) {
            for (uint32_t z = 1; z < 8; ++z) {
                map.SetCellFlag(3, z, 0, true);   // east edge of column 3
                map.SetCellFlag(4, z, 2, true);   // west edge of column 4
            }
        }
        if (water) {
            for (uint32_t x = 0; x < 2; ++x) {
                for (uint32_t z = 0; z < 2; ++z) {
                    map.SetCellFlag(x, z, 6, true);
                }
            }
        }
        map.ComputeClearance();
        PhysicsWorld::Instance().Build();
        grid().Build();
        grid().avoidReserved_ = false;
    }
    void TearDown() override {
        PhysicsWorld::Instance().Clear();
        TileMap::Instance().Unload();
        grid().Build();   // no map: empty
    }
    static PathfindGrid& grid() { return PathfindGrid::Instance(); }
    static Cells path() {
        Cells cells;
        for (const PathfindNode* node : grid().Path()) {
            cells.emplace_back(node->index % grid().Width(), node->index / grid().Width());
        }
        return cells;
    }
};

TEST_F(PathfindGridTest, FindsTheCheapestRouteWithTheEarliestNodeWinningTies) {
    build(false);
    struct Case {
        uint32_t sc, sr, gc, gr;
        Cells expected;   // goal first, start left out
    };
    const Case cases[] = {
        {3, 3, 3, 3, {}},                          // start = goal
        {3, 3, 3, 4, {{3, 4}}},                    // one straight step
        {0, 0, 1, 2, {{1, 2}, {0, 1}}},            // (0, 1) and (1, 1) tie; (0, 1) was appended first
        {7, 7, 5, 5, {{5, 5}, {6, 6}}},            // diagonals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sc << "," << c.sr << " -> " << c.gc << "," << c.gr);
        ASSERT_TRUE(grid().FindPath(c.sc, c.sr, c.gc, c.gr, 0.25f));
        EXPECT_EQ(path(), c.expected);
        ASSERT_NE(grid().Goal(), nullptr);
        EXPECT_EQ(grid().Goal()->index, c.gr * 8 + c.gc);
    }
}

TEST_F(PathfindGridTest, ReservedCellsCostTenOrAreRefused) {
    build(false);
    grid().occupancy_[3 * 8 + 2] = 1;   // (2, 3), on the straight route from (0, 3) to (4, 3)
    ASSERT_TRUE(grid().FindPath(0, 3, 4, 3, 0.25f));
    for (const auto& cell : path()) {
        EXPECT_NE(cell, std::make_pair(2u, 3u));   // a detour costs less than 10
    }
    // Boxed in so that every detour costs more than 10: the route passes the reserved cell.
    for (uint32_t c = 0; c < 8; ++c) {
        for (uint32_t r = 0; r < 8; ++r) {
            if (r != 3) {
                grid().occupancy_[r * 8 + c] = 1;
            }
        }
    }
    grid().occupancy_[3 * 8 + 2] = 1;
    ASSERT_TRUE(grid().FindPath(0, 3, 4, 3, 0.25f));
    EXPECT_EQ(path(), (Cells{{4, 3}, {3, 3}, {2, 3}, {1, 3}}));
    grid().avoidReserved_ = true;
    EXPECT_FALSE(grid().FindPath(0, 3, 4, 3, 0.25f));
    EXPECT_TRUE(grid().Path().empty());
    EXPECT_EQ(grid().Goal(), nullptr);
}

TEST_F(PathfindGridTest, WallsAndCornersAreWalkedRound) {
    build(true);
    EXPECT_FALSE(grid().CanStep(4, 4, 3, 4, 0.25f));   // through the wall
    EXPECT_FALSE(grid().CanStep(4, 0, 3, 1, 0.25f));   // diagonal over the wall's end
    EXPECT_TRUE(grid().CanStep(4, 0, 3, 0, 0.25f));    // through the gap
    ASSERT_TRUE(grid().FindPath(2, 4, 5, 4, 0.25f));
    const Cells cells = path();
    ASSERT_FALSE(cells.empty());
    uint32_t lowestRow = 8;
    for (size_t i = 0; i < cells.size(); ++i) {
        lowestRow = std::min(lowestRow, cells[i].second);
        if (i + 1 < cells.size() && (cells[i].first >= 4) != (cells[i + 1].first >= 4)) {
            EXPECT_EQ(cells[i].second, 0u);   // crosses x = 4 only in row 0
            EXPECT_EQ(cells[i + 1].second, 0u);
        }
    }
    EXPECT_EQ(lowestRow, 0u);
}

TEST_F(PathfindGridTest, PitsAreNeverLeftAndClearanceKeepsLargeSpheresOut) {
    build(false, true);
    EXPECT_FALSE(grid().FindPath(0, 0, 5, 5, 0.25f));   // standing in water
    EXPECT_TRUE(grid().FindPath(5, 5, 0, 0, 0.25f));    // walking into it
    EXPECT_TRUE(grid().HasClearance(9, 9, 0.0f));       // radius 0 passes even off the map
    EXPECT_FALSE(grid().HasClearance(9, 9, 0.01f));     // off the map reads clearance 0
    const float huge = float(TileMap::Instance().Clearance(5, 5)) * 0.5f + 0.1f;
    EXPECT_FALSE(grid().FindPath(5, 5, 5, 6, huge));
    EXPECT_TRUE(grid().FindPath(5, 5, 5, 6, 0.0f));
}

// The searches keep their step tests between calls; a wall closed, a static sphere added,
// disabled or moved after the first search must change the next one as it would a fresh grid.
TEST_F(PathfindGridTest, SearchesSeeTilesAndStaticSpheresChangedAfterTheLastSearch) {
    build(false);
    // The rows of the steps that cross from column 3 to column 4, and those entered in column 4.
    const auto crossings = [] {
        std::vector<std::pair<uint32_t, uint32_t>> rows;
        const Cells cells = path();
        for (size_t i = 0; i + 1 < cells.size(); ++i) {
            if ((cells[i].first >= 4) != (cells[i + 1].first >= 4)) {
                rows.emplace_back(cells[i].second, cells[i + 1].second);
            }
        }
        return rows;
    };
    const auto inColumnFour = [] {
        std::vector<uint32_t> rows;
        for (const auto& [column, row] : path()) {
            if (column == 4) {
                rows.push_back(row);
            }
        }
        return rows;
    };
    using Rows = std::vector<std::pair<uint32_t, uint32_t>>;
    ASSERT_TRUE(grid().FindPath(1, 3, 6, 3, 0.25f));
    EXPECT_EQ(crossings(), (Rows{{3, 3}})) << "straight along row 3";

    PhysicsWorld& physics = PhysicsWorld::Instance();
    KinematicBody* rock = physics.AddKinematicBody({4.5f, 0.0f, 3.5f}, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(physics.AddSphere(rock, Talvek::Matrix::Identity, 0.4f), nullptr);
    physics.commitPending_();
    EXPECT_FALSE(grid().CanStep(4, 3, 3, 3, 0.25f));
    ASSERT_TRUE(grid().FindPath(1, 3, 6, 3, 0.25f));
    for (uint32_t row : inColumnFour()) {
        EXPECT_NE(row, 3u) << "round the rock";
    }

    rock->flags_ &= ~PhysicsBody::Enabled;
    ASSERT_TRUE(grid().FindPath(1, 3, 6, 3, 0.25f));
    EXPECT_EQ(crossings(), (Rows{{3, 3}})) << "a disabled rock blocks nothing";
    rock->flags_ |= PhysicsBody::Enabled;
    rock->position_ = Talvek::Vector3(4.5f, 0.0f, 5.5f);   // rolled out of the way
    ASSERT_TRUE(grid().FindPath(1, 3, 6, 3, 0.25f));
    EXPECT_EQ(crossings(), (Rows{{3, 3}})) << "a moved rock blocks where it is now";

    physics.RemoveSphere(physics.StaticSpheres().front());
    physics.flushRemovals_();
    TileMap& map = TileMap::Instance();
    for (uint32_t z = 1; z < 8; ++z) {   // a wall along x = 4 after the grid was built
        map.SetCellFlag(3, z, 0, true);
        map.SetCellFlag(4, z, 2, true);
    }
    ASSERT_TRUE(grid().FindPath(1, 3, 6, 3, 0.25f));
    for (const auto& [from, to] : crossings()) {
        EXPECT_TRUE(from == 0 && to == 0) << "through the gap in row 0, not " << from << " to " << to;
    }
    EXPECT_FALSE(crossings().empty());
}

TEST_F(PathfindGridTest, CellsAndWorldPositionsConvertWithClamps) {
    build(false);
    const Talvek::Vector2 centre = grid().CellCenter(2, 5);
    EXPECT_FLOAT_EQ(centre.x, 2.5f);
    EXPECT_FLOAT_EQ(centre.y, 5.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, z;
        uint32_t column, row;
    } cases[] = {
        {2.6f, 0.4f, 2, 0}, {8.0f, 3.0f, 7, 3}, {1e30f, 100.0f, 7, 7}, {-1.0f, nan, 0, 0}, {nan, -1e30f, 0, 0},
    };
    for (const Case& c : cases) {
        const PathfindCell cell = grid().WorldToCell(c.x, c.z);
        EXPECT_EQ(cell.column, c.column) << c.x;
        EXPECT_EQ(cell.row, c.row) << c.z;
    }
    EXPECT_FALSE(grid().FindPath(8, 0, 0, 0, 0.25f));   // start off the grid
    EXPECT_FALSE(grid().FindPath(0, 0, 8, 0, 0.25f));   // goal off the grid, never aliased to (0, 1)
}

TEST_F(PathfindGridTest, ABuildWithoutAMapEmptiesTheGrid) {
    build(false);
    ASSERT_TRUE(grid().FindPath(0, 0, 3, 3, 0.25f));
    TileMap::Instance().Unload();
    grid().Build();
    EXPECT_EQ(grid().Width(), 0u);
    EXPECT_TRUE(grid().occupancy_.empty());
    EXPECT_TRUE(grid().Path().empty());
    EXPECT_FALSE(grid().FindPath(0, 0, 0, 0, 0.25f));
}

}  // namespace
}  // namespace Quillmoor
