/*
 * Runs the tile map compiler on short map texts and checks what it bakes. A text is compiled into
 * a file in a temporary folder, read back as bytes and loaded into the shared tile map, which then
 * answers for flags and clearance. Faulty texts must fail with a reason and leave an existing
 * output as it was. The last test checks how the game registers the compiler.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "game/app/ContentPipeline.h"
#include "game/framework/TileMap.h"
#include "game/app/TileMapCompiler.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

namespace fs = std::filesystem;

class TileMapCompilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id gives each test process its own folder, which TearDown removes with
        // everything in it.
        dir_ = fs::temp_directory_path() / ("tilemap-compiler-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        TileMap::Instance().Unload();
    }

    // Compiles the text into out.map in the test folder and loads the result into the tile map.
    bool compile(const std::string& text, const std::string& output) {
        // No file of this name is read; the source is the text in memory. The name matters only
        // for messages, where the failure test looks for it.
        Talvek::DataLocation source(const_cast<char*>(text.data()), static_cast<unsigned>(text.size()),
                                    "maps/source.map", false);
        TileMapCompiler compiler;
        return compiler.Compile(source, output, "");
    }
    bool compileAndLoad(const std::string& text) {
        const std::string output = (dir_ / "out.map").string();
        // False can mean a failed compile or a failed load. After a failed compile nothing is
        // loaded, so the tile map keeps what it had.
        if (!compile(text, output)) {
            return false;
        }
        std::ifstream in(output, std::ios::binary);
        baked_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const Talvek::DataLocation file(baked_.data(), static_cast<unsigned>(baked_.size()), output, false);
        return TileMap::Instance().Load(file);
    }

    fs::path dir_;
    // A member and not a local, so the bytes given to the tile map outlast the test body and are
    // still there when TearDown unloads the map.
    std::string baked_;
};

TEST_F(TileMapCompilerTest, OneWalkableCellBakesToThirtySevenBytes) {
    // The text gives width, depth and subdivisions, then the flags of the cells, then their ground
    // values, and last the number of obstacles.
    ASSERT_TRUE(compileAndLoad("1 1 1\n128\n32768\n0\n"));
    ASSERT_EQ(baked_.size(), 37u);
    EXPECT_EQ(uint8_t(baked_[32]), 0x80);
    // The ground value 32768 is stored low byte first: 0 here and 128 in the next byte, as 128 *
    // 256 = 32768.
    EXPECT_EQ(uint8_t(baked_[33]), 0);
    EXPECT_EQ(uint8_t(baked_[34]), 128);
    EXPECT_EQ(TileMap::Instance().SubCellFlags(0, 0), 0x80);
    EXPECT_EQ(uint8_t(baked_[36]), 127);  // nothing around it blocks
}

TEST_F(TileMapCompilerTest, ClearanceGrowsUntilAWallOrAnObstacle) {
    struct Case {
        const char* what;
        const char* text;
        const char* clearance;  // sub-cells, north row first
    };
    // The second line of a text holds the flags: 143 is 128 plus the four wall bits, 144 is 128
    // plus one diagonal bit. With 2 subdivisions that diagonal blocks the south-west and
    // north-east sub-cells, drawn as "1 0 / 0 1".
    const Case cases[] = {
        {"a walled cell", "1 1 2\n143\n32768\n0\n", "1 1 / 1 1"},
        {"the diagonal sub-cells", "1 1 2\n144\n32768\n0\n", "1 0 / 0 1"},
        {"water and outside cells", "2 1 1\n64 0\n32768 32768\n0\n", "0 0"},
        {"an obstacle over a centre", "3 1 1\n128 128 128\n32768 32768 32768\n1\n0.3 0.5 0.5\n", "0 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compileAndLoad(c.text));
        const TileMap& map = TileMap::Instance();
        std::string drawn;
        // Counts down with an unsigned number: the test comes before the decrement, so a depth of
        // 2 gives rows 1 and 0 and then stops.
        for (uint32_t r = map.View()->SubDepth(); r-- > 0;) {
            for (uint32_t col = 0; col < map.View()->SubWidth(); ++col) {
                drawn += std::to_string(map.Clearance(col, r)) + " ";
            }
            drawn += r > 0 ? "/ " : "";
        }
        // Each number is followed by a space, so one is left over at the end.
        drawn.pop_back();
        EXPECT_EQ(drawn, c.clearance);
    }
}

TEST_F(TileMapCompilerTest, TheDemoLevelHasItsClearance) {
    // Reads the map's text from the source tree, so the level is compiled here and no earlier
    // baked copy is used. The positions below are sub-cells.
    std::ifstream in(fs::path(Talvek::Test::SourceDir()) / "data/maps/healthy-level-1_v02.map");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(compileAndLoad(text));
    const TileMap& map = TileMap::Instance();
    EXPECT_EQ(map.Clearance(0, 0), 0);    // outside the walls
    EXPECT_EQ(map.Clearance(2, 2), 1);    // in the south-west corner
    EXPECT_EQ(map.Clearance(22, 16), 0);  // in the pit
    EXPECT_EQ(map.Clearance(10, 6), 0);   // on the diagonal wall
}

TEST_F(TileMapCompilerTest, AnEastWallMarksTheEastSubCellsOfTheBakedMap) {
    // One cell with 2 subdivisions has sub-cells 0 and 1 in both directions. The flag 1 is an east
    // wall, so it must appear in column 1 of both rows and nowhere in column 0.
    ASSERT_TRUE(compileAndLoad("1 1 2\n1\n32768\n0\n"));
    const TileMap& map = TileMap::Instance();
    EXPECT_EQ(map.SubCellFlags(1, 0), 0x01);
    EXPECT_EQ(map.SubCellFlags(1, 1), 0x01);
    EXPECT_EQ(map.SubCellFlags(0, 0), 0);
    EXPECT_EQ(map.SubCellFlags(0, 1), 0);
}

TEST_F(TileMapCompilerTest, BadSourcesAndOutputsFailAndWriteNothing) {
    const std::string output = (dir_ / "kept.map").string();
    // The output already exists with known content, so a failed compile that empties or replaces
    // it is noticed.
    std::ofstream(output) << "old";
    struct Case {
        const char* text;
        const char* reason;
    };
    // The last text has a first line and no cells, yet the size is what must be reported, so it is
    // judged before the cells are read. 46341 * 46341 is 2147488281, just above the largest signed
    // 32-bit number, 2147483647.
    const Case cases[] = {
        {"1 1 1\n128\n", "ends where the ground value of cell (0, 0) should be"},
        {"1 1 1\n128\n3.5\n0\n", "\"3.5\" is not an unsigned"},
        {"0 4 1\n0\n", "has no ground"},
        {"1 1 0\n128\n32768\n0\n", "subdivisions 0"},
        {"1 1 256\n128\n32768\n0\n", "subdivisions 256"},
        {"46341 46341 1\n", "too large for a baked file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(compile(c.text, output));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("maps/source.map"), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_FALSE(TileMap::Instance().Loaded());
        std::ifstream in(output);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old");
    }
    // An output that cannot be written fails the compile; no temporary file is left behind.
    const std::string blocked = output + "/out.map";
    // The path goes on below kept.map, which is a file and not a folder, so nothing can be created
    // there.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(compile("1 1 1\n128\n32768\n0\n", blocked));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(blocked + ": cannot be written"), std::string::npos);
    // The single entry left is kept.map itself; a forgotten temporary file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(TileMapCompilerTest, TheGameOffersOneTileMapCompiler) {
    std::vector<Talvek::CompilerDescriptor> compilers;
    CPMain(&compilers);
    ASSERT_EQ(compilers.size(), 1u);
    EXPECT_EQ(compilers[0].name, "TileMap");
    EXPECT_EQ(compilers[0].extensions, (std::vector<std::pair<std::string, std::string>>{{"map", "MAP"}}));
    // The creator returns a plain pointer, and the unique_ptr takes it over so that the compiler
    // is deleted at the end of the test.
    const std::unique_ptr<Talvek::ResourceCompiler> compiler(compilers[0].creator());
    EXPECT_NE(dynamic_cast<TileMapCompiler*>(compiler.get()), nullptr);
}

}  // namespace
}  // namespace Quillmoor
