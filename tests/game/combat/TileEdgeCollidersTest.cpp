#include <gtest/gtest.h>

#include <cmath>

#include "game/physics/Collider.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/PhysicsBody.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

// The one set of tile-edge shapes every cell test borrows: its values and its two tables.
TEST(TileEdgeCollidersTest, TheCellShapesAndTheirTables) {
    const PhysicsBody* wall = HeightMapCollision::WallBody();
    EXPECT_EQ(wall->flags_, 0x10u);
    EXPECT_EQ(wall->mass_, 0.0f);

    const float s = std::sqrt(0.5f);
    struct Line {
        Vector3 p0, p1, normal;
        float bounding;
    };
    const Line lines[8] = {
        {{1, 0, 0}, {1, 0, 1}, {-1, 0, 0}, 1.4363106f}, {{1, 0, 1}, {0, 0, 1}, {0, 0, -1}, 1.4363106f},
        {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, 1.0220971f},  {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1.0220971f},
        {{0, 0, 0}, {1, 0, 1}, {-s, 0, s}, 1.4363106f}, {{0, 0, 1}, {1, 0, 0}, {s, 0, s}, 1.0220971f},
        {{1, 0, 1}, {0, 0, 0}, {s, 0, -s}, 1.4363106f}, {{1, 0, 0}, {0, 0, 1}, {-s, 0, -s}, 1.0220971f},
    };
    const auto& edges = HeightMapCollision::EdgeLines();
    for (int i = 0; i < 8; ++i) {
        const ColliderLine& line = edges[i];
        EXPECT_VEC3(line.p0_, lines[i].p0);
        EXPECT_VEC3(line.p1_, lines[i].p1);
        EXPECT_VEC3(line.normal_, lines[i].normal);
        EXPECT_NEAR(line.boundingRadius_, lines[i].bounding, 1e-6f) << "line " << i;
        EXPECT_FLOAT_EQ(line.radius_, 0.015625f);
        EXPECT_EQ(line.body_, wall);
    }
    // Pair i holds the ends of line i (pairs 4 and 5 also those of lines 6 and 7).
    const auto& pairs = HeightMapCollision::CornerPairs();
    for (int i = 0; i < 6; ++i) {
        EXPECT_VEC3(pairs[i][0]->Origin(), Vector3(wall->position_) + lines[i].p0);
        EXPECT_VEC3(pairs[i][1]->Origin(), Vector3(wall->position_) + lines[i].p1);
        EXPECT_FLOAT_EQ(pairs[i][0]->radius_, 0.015625f);
        EXPECT_FLOAT_EQ(pairs[i][0]->boundingRadius_, 0.015625f);
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
