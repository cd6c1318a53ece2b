#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/data/DataLocation.h"
#include "game/framework/TileMap.h"
#include "game/framework/TileMapText.h"

namespace Quillmoor {
namespace {

Talvek::DataLocation textFile(const std::string& text, const char* name = "maps/test.map") {
    return Talvek::DataLocation(const_cast<char*>(text.data()), static_cast<unsigned>(text.size()), name, false);
}

class TileMapTextTest : public ::testing::Test {
protected:
    void TearDown() override { TileMap::Instance().Unload(); }
};

TEST_F(TileMapTextTest, RowsRunNorthFirstAndOnlyTheLowBitsCount) {
    // 3 x 2 cells, S = 2. North row (z = 1) first; 385 is 0x181 (walkable, east wall and a bit
    // above the byte); 98309 is 0x18005 (shape 5, height code 128 and a bit above the word).
    const std::string text =
        "3 2 2\n"
        "128\t385 192\n"
        "0 136 128\n"
        "32768 98309 33280\n"
        "0 0 32768\n"
        "2  0.5 1.5 1.5   0.25 -2 4e0\n";
    TileMapText parsed;
    ASSERT_TRUE(parsed.Parse(textFile(text)));
    ASSERT_EQ(parsed.obstacles.size(), 2u);
    EXPECT_FLOAT_EQ(parsed.obstacles[1].radius, 0.25f);
    EXPECT_FLOAT_EQ(parsed.obstacles[1].x, -2.0f);
    EXPECT_FLOAT_EQ(parsed.obstacles[1].z, 4.0f);

    TileMap& map = TileMap::Instance();
    ASSERT_TRUE(map.LoadText(textFile(text)));
    EXPECT_FALSE(map.Baked());
    EXPECT_FLOAT_EQ(map.SubCellHalfSize(), 0.25f);
    EXPECT_EQ(map.CellFlags(0, 1), 0x80);
    EXPECT_EQ(map.CellFlags(1, 1), 0x81);
    EXPECT_EQ(map.CellFlags(2, 1), 0xC0);
    EXPECT_EQ(map.CellFlags(1, 0), 0x88);
    EXPECT_EQ(map.GroundShape(1, 1), 5);
    EXPECT_EQ(map.GroundCode(1, 1), 128);
    EXPECT_FLOAT_EQ(map.GroundHeight(2, 1), 1.0f);
    EXPECT_FLOAT_EQ(map.GroundHeight(0, 0), -64.0f);
    // The east wall of cell (1, 1) marks its east sub-cell column (c = 3), rows 2 and 3.
    EXPECT_EQ(map.SubCellFlags(3, 2), 0x81);
    EXPECT_EQ(map.SubCellFlags(3, 3), 0x81);
    EXPECT_EQ(map.SubCellFlags(2, 3), 0x80);
    // The south wall of cell (1, 0) marks its south row (r = 0).
    EXPECT_EQ(map.SubCellFlags(2, 0), 0x88);
    EXPECT_EQ(map.SubCellFlags(2, 1), 0x80);
}

TEST_F(TileMapTextTest, BadTextIsRefusedNamingTheFileAndTheValue) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {" \n", "ends where the width should be"},
        {"2 1", "ends where the subdivisions should be"},
        {"2 1 2 128 12x 0 0 0", "flag of cell (1, 0) \"12x\" is not an unsigned"},
        {"-1 1 1 128 0 0", "width \"-1\""},
        {"1 1 1 128 4294967296 0", "ground value of cell (0, 0) \"4294967296\""},
        {"0 1 1 0", "0 x 1 cells has no ground"},
        {"1 0 1 0", "1 x 0 cells has no ground"},
        {"1 1 0 128 0 0", "subdivisions 0 lie outside 1..255"},
        {"1 1 300 128 0 0", "subdivisions 300 lie outside 1..255"},  // never cut to a byte (44)
        {"65536 32768 1", "too large for a baked file"},
        {"100 100 1 128 128", "needs more numbers than the text holds"},
        {"1 1 1 128 32768", "ends where the obstacle count should be"},
        {"1 1 1 128 32768 1 0.5 nan 0", "x of obstacle 0 \"nan\" is not a finite number"},
        {"1 1 1 128 32768 2 0.5 1 1 0.5 1", "ends where the z of obstacle 1 should be"},
    };
    TileMap& map = TileMap::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        ASSERT_TRUE(map.Create(2, 2, 1));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(map.LoadText(textFile(text, "maps/bad.map")));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("maps/bad.map"), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_FALSE(map.Loaded());
    }
}

}  // namespace
}  // namespace Quillmoor
