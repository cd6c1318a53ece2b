#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "game/framework/TileMap.h"

namespace Quillmoor {
namespace {

// A baked tile map laid out by hand as the file format defines it: header, cell flags, cell
// ground, sub-cell flags, clearance; cell flags and ground values given per cell.
std::string makeMapImage(uint32_t w, uint32_t d, uint32_t s, const std::vector<uint8_t>& flags = {},
                         const std::vector<uint16_t>& ground = {}) {
    const uint32_t n = w * d;
    const uint32_t m = n * s * s;
    std::string bytes(32 + 3 * n + 2 * m, '\0');
    const uint32_t header[8] = {w, d, s, 4, 32, 32 + 3 * n, 32 + 3 * n + m, 32 + n};
    std::memcpy(bytes.data(), header, sizeof(header));
    for (uint32_t i = 0; i < flags.size(); ++i) {
        bytes[32 + i] = char(flags[i]);
    }
    for (uint32_t i = 0; i < ground.size(); ++i) {
        bytes[32 + n + 2 * i] = char(ground[i] & 0xFF);
        bytes[32 + n + 2 * i + 1] = char(ground[i] >> 8);
    }
    return bytes;
}

void setWord(std::string& bytes, size_t index, uint32_t value) { std::memcpy(&bytes[4 * index], &value, 4); }
uint32_t word(const std::string& bytes, size_t index) {
    uint32_t value = 0;
    std::memcpy(&value, &bytes[4 * index], 4);
    return value;
}

bool loadBytes(const std::string& bytes, const char* name = "Maps/test.map") {
    const Talvek::DataLocation file(const_cast<char*>(bytes.data()), static_cast<unsigned>(bytes.size()), name, false);
    return TileMap::Instance().Load(file);
}

// The sub-cells of cell (x, z) that carry a bit, drawn north row first ('#' set, '.' clear).
std::string subCellPattern(uint32_t x, uint32_t z, uint8_t mask) {
    const TileMap& map = TileMap::Instance();
    const uint32_t s = map.Subdivisions();
    std::string pattern;
    for (uint32_t j = s; j-- > 0;) {
        for (uint32_t i = 0; i < s; ++i) {
            pattern += (map.SubCellFlags(x * s + i, z * s + j) & mask) != 0 ? '#' : '.';
        }
        pattern += '/';
    }
    return pattern;
}

class TileMapTest : public ::testing::Test {
protected:
    void TearDown() override { TileMap::Instance().Unload(); }
};

TEST_F(TileMapTest, TwoCellMapLoadsFromItsFiftyFourBytes) {
    const std::string bytes = makeMapImage(2, 1, 2, {0x81, 0xC0}, {0x8203, 0x7E00});
    ASSERT_EQ(bytes.size(), 54u);
    EXPECT_EQ((std::vector<uint32_t>{word(bytes, 4), word(bytes, 5), word(bytes, 6), word(bytes, 7)}),
              (std::vector<uint32_t>{32, 38, 46, 34}));
    ASSERT_TRUE(loadBytes(bytes));
    TileMap& map = TileMap::Instance();
    EXPECT_TRUE(map.Baked());
    EXPECT_FLOAT_EQ(map.SubCellHalfSize(), 0.25f);
    EXPECT_EQ(map.Width(), 2u);
    EXPECT_EQ(map.CellFlags(0, 0), 0x81);
    uint8_t out = 0;
    EXPECT_EQ(map.CellFlags(out, 1, 0), 0xC0);
    EXPECT_EQ(out, 0xC0);
    EXPECT_EQ(map.GroundShape(0, 0), 3);
    EXPECT_FLOAT_EQ(map.GroundHeight(0, 0), 1.0f);   // code 130
    EXPECT_FLOAT_EQ(map.GroundHeight(1, 0), -1.0f);  // code 126

    // The compiler writes the loaded map back byte for byte.
    const Talvek::BakedImage copy = map.BakedCopy("copy");
    ASSERT_EQ(copy.Size(), bytes.size());
    EXPECT_EQ(std::string(copy.Data(), copy.Size()), bytes);

    // The half size outlives the map.
    map.Unload();
    EXPECT_FALSE(map.Loaded());
    EXPECT_EQ(map.View(), nullptr);
    EXPECT_FLOAT_EQ(map.SubCellHalfSize(), 0.25f);
}

TEST_F(TileMapTest, CellsOutsideTheMapReadAsZero) {
    ASSERT_TRUE(loadBytes(makeMapImage(3, 2, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
    const TileMap& map = TileMap::Instance();
    struct Case {
        int x, z;
    };
    for (const Case c : {Case{3, 0}, Case{0, 2}, Case{-1, 0}, Case{0, -1}, Case{3, 2}}) {
        uint8_t out = 0x55;
        EXPECT_EQ(map.CellFlags(out, c.x, c.z), 0) << c.x << ", " << c.z;
        EXPECT_EQ(out, 0);
        EXPECT_EQ(map.SubCellFlags(c.x, c.z), 0);
        EXPECT_FLOAT_EQ(map.GroundHeight(c.x, c.z), 0.0f);
    }
    EXPECT_EQ(map.CellFlags(2, 1), 0xFF);
}

TEST_F(TileMapTest, SetCellFlagMarksTheSubCellsOfItsBit) {
    TileMap& map = TileMap::Instance();
    ASSERT_TRUE(loadBytes(makeMapImage(2, 2, 4)));
    struct Case {
        uint32_t bit;
        const char* pattern;  // north row first
    };
    const Case cases[] = {
        {0, "...#/...#/...#/...#/"}, {1, "####/..../..../..../"}, {2, "#.../#.../#.../#.../"},
        {3, "..../..../..../####/"}, {4, "...#/..#./.#../#.../"}, {5, "#.../.#../..#./...#/"},
        {6, "####/####/####/####/"}, {7, "####/####/####/####/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        const auto mask = uint8_t(1u << c.bit);
        map.SetCellFlag(1, 0, c.bit, true);
        EXPECT_EQ(map.CellFlags(1, 0), mask);
        EXPECT_EQ(subCellPattern(1, 0, 0xFF), c.pattern);
        // The neighbours stay untouched.
        EXPECT_EQ(subCellPattern(0, 0, 0xFF), "..../..../..../..../");
        EXPECT_EQ(subCellPattern(1, 1, 0xFF), "..../..../..../..../");
        map.SetCellFlag(1, 0, c.bit, false);
        EXPECT_EQ(map.CellFlags(1, 0), 0);
        EXPECT_EQ(subCellPattern(1, 0, 0xFF), "..../..../..../..../");
    }
    // Bits from 8 up and cells outside change nothing.
    map.SetCellFlag(0, 0, 9, true);
    map.SetCellFlag(2, 0, 7, true);
    map.SetCellFlag(uint32_t(-1), 0, 7, true);
    for (uint32_t z = 0; z < 2; ++z) {
        for (uint32_t x = 0; x < 2; ++x) {
            EXPECT_EQ(map.CellFlags(x, z), 0);
            EXPECT_EQ(subCellPattern(x, z, 0xFF), "..../..../..../..../");
        }
    }
}

TEST_F(TileMapTest, DamagedImagesAreRefusedWithTheirReasonAndTheMapKept) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const std::string good = makeMapImage(2, 1, 2);
    auto damaged = [&](size_t index, uint32_t value) {
        std::string bytes = good;
        setWord(bytes, index, value);
        return bytes;
    };
    const Case cases[] = {
        {"short", good.substr(0, 31), "runs past the end"},
        {"subdivisions 0", damaged(2, 0), "subdivisions is 0"},
        {"subdivisions 256", damaged(2, 256), "subdivisions is 256"},
        {"width 0", damaged(0, 0), "width is 0"},
        {"pointer count 3", damaged(3, 3), "pointer count is 3, not 4"},
        {"offset past the end", damaged(5, 55), "sub-cell flags"},
        {"section past the end", damaged(6, 47), "clearance"},
        {"section inside the header", damaged(7, 8), "cell ground start at byte 8, inside the header"},
        {"huge grid", damaged(1, 0xFFFFFFFF), "does not fit in the file"},
        {"huge grid that wraps", [&] {
             std::string bytes = damaged(0, 0xFFFFFFFF);
             setWord(bytes, 1, 0xFFFFFFFF);
             setWord(bytes, 2, 255);
             return bytes;
         }(), "does not fit in the file"},
        {"too many sub-cells", damaged(2, 200), "run past the end of the file"},
        {"text in the baked folder", "2 1 2\n129 129\n32768 32768\n0\n" + std::string(30, ' '), "outside 1..255"},
    };
    TileMap& map = TileMap::Instance();
    const std::string kept = makeMapImage(3, 1, 1, {0x80, 0x81, 0x82});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadBytes(kept));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loadBytes(c.bytes, "Maps/damaged.map"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Maps/damaged.map"), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_EQ(map.Width(), 3u);
        EXPECT_EQ(map.CellFlags(2, 0), 0x82);
    }
    // A missing file keeps the map too.
    EXPECT_FALSE(map.Load("Maps/no-such-level.map"));
    EXPECT_EQ(map.CellFlags(1, 0), 0x81);
}

TEST_F(TileMapTest, CreateBuildsAnEmptyTextFormAndRefusesSizesItCannotBake) {
    TileMap& map = TileMap::Instance();
    ASSERT_TRUE(map.Create(3, 2, 4));
    EXPECT_FALSE(map.Baked());
    EXPECT_FLOAT_EQ(map.SubCellHalfSize(), 0.125f);
    EXPECT_EQ(map.View()->SubWidth(), 12u);
    EXPECT_EQ(map.View()->SubDepth(), 8u);
    map.SetCellFlag(2, 1, 7, true);
    EXPECT_EQ(map.SubCellFlags(11, 7), 0x80);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(map.Create(0, 2, 4));
    EXPECT_FALSE(map.Create(3, 2, 0));
    EXPECT_FALSE(map.Create(65536, 65536, 1));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(map.Width(), 3u);  // refusals change nothing
    EXPECT_EQ(map.SubCellFlags(11, 7), 0x80);

    map.SetSubdivisions(0);
    EXPECT_EQ(map.Subdivisions(), 4u);
}

}  // namespace
}  // namespace Quillmoor
