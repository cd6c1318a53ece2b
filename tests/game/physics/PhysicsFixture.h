// Code-built tile maps for the physics tests, and a world, tile map and tile-wall state left
// empty after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/framework/TileMap.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor::Testing {

class PhysicsFixture : public ::testing::Test {
protected:
    void TearDown() override {
        PhysicsWorld::Instance().Clear();
        TileMap::Instance().Unload();
        HeightMapCollision::SetMap(0, 0, nullptr);
    }

    // Loads a width x depth tile map of walkable flat cells at height 0 and makes its cells
    // the tile walls.
    static void makeMap(unsigned width, unsigned depth) {
        ASSERT_TRUE(TileMap::Instance().Create(width, depth, 1));
        const TileMapView* view = TileMap::Instance().View();
        for (unsigned i = 0; i < width * depth; ++i) {
            view->cellFlags[i] = TileFlag::Walkable;
            view->cellGround[2 * i] = 0;
            view->cellGround[2 * i + 1] = TileMap::GroundLevelCode;
        }
        HeightMapCollision::SetMap(width, depth, view->cellFlags);
    }
    static void setFlags(unsigned x, unsigned z, uint8_t flags) {
        const TileMapView* view = TileMap::Instance().View();
        view->cellFlags[x + z * view->width] = flags;
    }
    static void setGround(unsigned x, unsigned z, uint8_t shape, uint8_t code) {
        const TileMapView* view = TileMap::Instance().View();
        view->cellGround[2 * (x + z * view->width)] = shape;
        view->cellGround[2 * (x + z * view->width) + 1] = code;
    }
};

}  // namespace Quillmoor::Testing
