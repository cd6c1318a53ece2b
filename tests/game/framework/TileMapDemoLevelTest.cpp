// The demo level as the game loads it: its baked tile map arrives with the level and carries
// the walls, heights, water and clearance of data/maps/healthy-level-1_v02.map.
#include <gtest/gtest.h>

#include "game/framework/TileMap.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

class TileMapDemoLevelTest : public Test::LevelFixture {};

TEST_F(TileMapDemoLevelTest, TheDemoLevelLoadsItsWallsHeightsWaterAndClearance) {
    start(DEMO_LEVEL);
    const TileMap& map = TileMap::Instance();
    ASSERT_TRUE(map.Loaded());
    EXPECT_TRUE(map.Baked());
    EXPECT_EQ(map.Width(), 16u);
    EXPECT_EQ(map.Depth(), 12u);
    EXPECT_FLOAT_EQ(map.SubCellHalfSize(), 0.25f);

    struct Cell {
        const char* what;
        uint32_t x, z;
        uint8_t flags;
        float height;
    };
    const Cell cells[] = {
        {"outside the walls", 0, 0, 0x00, 0.0f},
        {"south-west corner", 1, 1, 0x80 | 0x04 | 0x08, 0.0f},
        {"gate, west side of the inner wall", 7, 5, 0x80 | 0x01, 0.0f},
        {"gate, east side of the inner wall", 8, 5, 0x80 | 0x04, 0.0f},
        {"diagonal wall", 5, 3, 0x80 | 0x10, 0.0f},
        {"raised area", 3, 8, 0x80, 0.5f},
        {"slope up to it", 3, 6, 0x80, 0.0f},
        {"pit of water", 11, 4, 0x40, -2.0f},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(map.CellFlags(c.x, c.z), c.flags);
        EXPECT_FLOAT_EQ(map.GroundHeight(c.x, c.z), c.height);
    }
    EXPECT_EQ(map.GroundShape(3, 6), 6);  // side B-C (north) raised by half a unit

    struct SubCell {
        const char* what;
        uint32_t c, r;
        uint8_t clearance;
    };
    const SubCell subCells[] = {
        {"outside", 0, 0, 0},
        {"against two walls", 2, 2, 1},
        {"middle of the raised area", 6, 16, 3},
        {"on the diagonal", 10, 6, 0},
        {"under an obstacle", 22, 16, 0},
        {"in the pit", 22, 8, 0},
    };
    for (const SubCell& s : subCells) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(map.Clearance(s.c, s.r), s.clearance);
    }
}

}  // namespace
}  // namespace Quillmoor
