// An 8 × 8 tile map of one sub-cell per tile (cells one unit wide) walled round its edge, with
// an optional wall along x = 4 from z = 1 to the far edge, for the steering and movement
// tests; the physics world is rebuilt over it.
#pragma once

#include <gtest/gtest.h>

#include "game/framework/TileMap.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor::Testing {

inline void buildWalledMap(bool innerWall) {
    TileMap& tiles = TileMap::Instance();
    ASSERT_TRUE(tiles.Create(8, 8, 1));
    for (uint32_t z = 0; z < 8; ++z) {
        for (uint32_t x = 0; x < 8; ++x) {
            tiles.SetCellFlag(x, z, 7, true);
        }
    }
    for (uint32_t i = 0; i < 8; ++i) {
        tiles.SetCellFlag(0, i, 2, true);
        tiles.SetCellFlag(7, i, 0, true);
        tiles.SetCellFlag(i, 0, 3, true);
        tiles.SetCellFlag(i, 7, 1, true);
        if (innerWall && i > 0) {
            tiles.SetCellFlag(3, i, 0, true);
            tiles.SetCellFlag(4, i, 2, true);
        }
    }
    tiles.ComputeClearance();
    PhysicsWorld::Instance().Build();
}

}  // namespace Quillmoor::Testing
