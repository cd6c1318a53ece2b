#include "game/physics/PhysicsGrid.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "game/physics/Collider.h"
#include "game/physics/PhysicsBody.h"

using Quillmoor::Collider;
using Quillmoor::ColliderSphere;
using Quillmoor::PhysicsBody;
using Quillmoor::PhysicsGrid;
using Talvek::Matrix;
using Talvek::Vector3;

namespace {

// Spheres on bodies of their own, kept at stable addresses.
class Spheres {
public:
    ColliderSphere* Add(const Vector3& position, float radius, float mass = 0.0f) {
        PhysicsBody& body = bodies_.emplace_back(position, 0.0f, PhysicsBody::Enabled, mass, 0.0f);
        return &spheres_.emplace_back(&body, Matrix::Identity, radius);
    }

private:
    std::deque<PhysicsBody> bodies_;
    std::deque<ColliderSphere> spheres_;
};

int countIn(const std::vector<Collider*>& list, const Collider* c) {
    int n = 0;
    for (const Collider* item : list) {
        n += item == c ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(PhysicsGridTest, WithoutCellsEverythingIsANoOp) {
    PhysicsGrid grid;
    Spheres spheres;
    ColliderSphere* s = spheres.Add({1, 0, 1}, 0.5f);
    EXPECT_FALSE(grid.InsertStatic(s));
    grid.Remove(s);
    std::vector<Collider*> out{s};
    grid.Query(*s, out);
    EXPECT_TRUE(out.empty());
    const PhysicsGrid::Range r = grid.CellRange({5, 0, 5}, {1, 0, 1}, 1);
    EXPECT_EQ(r.lowX | r.lowY | r.lowZ | r.highX | r.highY | r.highZ, 0);
}

TEST(PhysicsGridTest, BuildFilesStaticCollidersByCellsOfFourUnits) {
    Spheres spheres;
    ColliderSphere* edge = spheres.Add({9.5f, 0, 1}, 0.25f);
    ColliderSphere* straddling = spheres.Add({4, 0, 1}, 0.5f);
    ColliderSphere* mover = spheres.Add({1, 0, 1}, 0.5f, 1.0f);
    PhysicsGrid grid;
    grid.Build({edge, straddling, mover}, 10, 6);
    ASSERT_EQ(grid.CellCount(), 3 * 2);
    EXPECT_EQ(grid.Cell(2), (std::vector<Collider*>{edge}));   // the third cell along X
    EXPECT_EQ(grid.Cell(0), (std::vector<Collider*>{straddling}));
    EXPECT_EQ(grid.Cell(1), (std::vector<Collider*>{straddling}));
    for (int i = 0; i < grid.CellCount(); ++i) {
        EXPECT_EQ(countIn(grid.Cell(i), mover), 0) << "dynamic colliders are never filed";
    }
    EXPECT_FALSE(grid.InsertStatic(mover));
}

TEST(PhysicsGridTest, QueryReturnsEachColliderOnceInCellOrder) {
    Spheres spheres;
    ColliderSphere* farZ = spheres.Add({1, 0, 5}, 0.25f);       // cell (0, 1)
    ColliderSphere* straddling = spheres.Add({4, 0, 1}, 0.5f);  // cells (0, 0) and (1, 0)
    ColliderSphere* nextX = spheres.Add({6, 0, 2}, 0.25f);      // cell (1, 0)
    PhysicsGrid grid;
    grid.Build({nextX, straddling, farZ}, 12, 12);
    // A mover sweeping across the first two columns and rows.
    ColliderSphere* mover = spheres.Add({1, 0, 1}, 0.5f, 1.0f);
    mover->body_->displacement_ = {5, 0, 4};
    std::vector<Collider*> out;
    grid.Query(*mover, out);
    EXPECT_EQ(out, (std::vector<Collider*>{straddling, farZ, nextX}));
    // A second query finds the same again: the marks are cleared first.
    grid.Query(*mover, out);
    EXPECT_EQ(out.size(), 3u);
}

TEST(PhysicsGridTest, PositionsBeyondTheMapClampIntoTheBorderCells) {
    Spheres spheres;
    ColliderSphere* border = spheres.Add({11, 0, 11}, 0.5f);
    ColliderSphere* outside = spheres.Add({20, 0, -7}, 0.5f);   // filed in cell (2, 0)
    PhysicsGrid grid;
    grid.Build({border, outside}, 12, 12);
    ColliderSphere* mover = spheres.Add({30, 0, 30}, 0.5f, 1.0f);
    std::vector<Collider*> out;
    grid.Query(*mover, out);
    EXPECT_EQ(out, (std::vector<Collider*>{border}));
    EXPECT_EQ(countIn(grid.Cell(grid.CellIndex(11, 0, 0)), outside), 1);
    const PhysicsGrid::Range r = grid.CellRange({-5, 3, 14}, {-2, 0, 0}, 0.5f);
    EXPECT_EQ(r.lowX, 0);
    EXPECT_EQ(r.highX, 0);
    EXPECT_EQ(r.lowY, 0);
    EXPECT_EQ(r.highY, 0);
    EXPECT_EQ(r.lowZ, 11);
    EXPECT_EQ(r.highZ, 11);
}

TEST(PhysicsGridTest, DoubleInsertNeedsTwoRemovals) {
    Spheres spheres;
    ColliderSphere* s = spheres.Add({4, 0, 2}, 0.5f);
    PhysicsGrid grid;
    grid.Build({}, 8, 4);
    ASSERT_TRUE(grid.InsertStatic(s));
    ASSERT_TRUE(grid.InsertStatic(s));
    grid.Remove(s);
    EXPECT_EQ(countIn(grid.Cell(0), s), 1);
    EXPECT_EQ(countIn(grid.Cell(1), s), 1);
    grid.Remove(s);
    EXPECT_TRUE(grid.Cell(0).empty() && grid.Cell(1).empty());
    grid.Clear();
    EXPECT_FALSE(grid.HasCells());
    EXPECT_FALSE(grid.InsertStatic(s));
}

TEST(PhysicsGridTest, RemovalUndoesEachFilingWhereverTheColliderIsNow) {
    Spheres spheres;
    ColliderSphere* swept = spheres.Add({1, 0, 1}, 0.5f);
    swept->body_->displacement_ = {4, 0, 0};   // filed by Build in cells (0, 0) and (1, 0)
    ColliderSphere* moved = spheres.Add({1, 0, 9}, 0.5f);
    PhysicsGrid grid;
    grid.Build({swept}, 12, 12);
    ASSERT_TRUE(grid.InsertStatic(moved));   // cell (0, 2)
    moved->body_->position_ = {9, 0, 9};
    ASSERT_TRUE(grid.InsertStatic(moved));   // and, filed again, cell (2, 2)
    swept->body_->position_ = {9, 0, 1};
    swept->body_->displacement_ = Vector3::Zero;

    grid.Remove(swept);
    EXPECT_EQ(countIn(grid.Cell(grid.CellIndex(1, 0, 1)), swept), 0);
    EXPECT_EQ(countIn(grid.Cell(grid.CellIndex(5, 0, 1)), swept), 0);
    grid.Remove(moved);   // the earlier filing first
    EXPECT_EQ(countIn(grid.Cell(grid.CellIndex(1, 0, 9)), moved), 0);
    EXPECT_EQ(countIn(grid.Cell(grid.CellIndex(9, 0, 9)), moved), 1);
    grid.Remove(moved);
    grid.Remove(moved);   // no filing left: ignored
    for (int i = 0; i < grid.CellCount(); ++i) {
        EXPECT_TRUE(grid.Cell(i).empty()) << "cell " << i;
    }
}
