// The text layer of texture sources: lines drawn in a baked font's glyphs, placed by their
// alignment, scale and anchor, laid over the plate; a baked button of the game's data; and
// the source and font faults, each named with the file and the key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/ui/BitmapFont.h"
#include "tests/support/TestPaths.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/ImageWriter.h"
#include "tools/bakers/TextureBaker.h"

namespace Talvek::Bake {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t RED[4] = {255, 0, 0, 255};
constexpr uint8_t BLUE[4] = {0, 0, 255, 255};

class TextLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("talvek-text-" + std::to_string(getpid()));
        fs::create_directories(folder_ / "Fonts");
        writeFont();
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A font of one glyph: "I" is a 2 x 3 block at (1, 1) of a 4 x 4 page, advance 3, lines
    // 4 high; a space advances 2.
    void writeFont() {
        ImageWriter image;
        const uint32_t header = image.Add<BitmapFontHeader>();
        const uint32_t pages = image.Add<BitmapPageName>();
        const uint32_t glyphs = image.Add<BitmapGlyph>(BitmapFont::GLYPH_COUNT);
        BitmapFontHeader* h = image.At<BitmapFontHeader>(header);
        h->lineHeight = 4;
        h->pageCount = 1;
        h->offsetCount = BitmapFontHeader::FIXED_OFFSETS;
        image.Point(header, &BitmapFontHeader::pages, pages);
        image.Point(header, &BitmapFontHeader::glyphs, glyphs);
        image.Point(header, &BitmapFontHeader::colours, glyphs);
        CopyText(image.At<BitmapPageName>(pages)->path, BitmapPageName::SIZE, "Fonts/T0.mat.bin");
        BitmapGlyph& i = image.At<BitmapGlyph>(glyphs)['I'];
        i = BitmapGlyph{0, 0.25f, 0.25f, 0.5f, 0.75f, 2, 3, 0, 0, 3};
        image.At<BitmapGlyph>(glyphs)[' '].advance = 2;
        ASSERT_TRUE(image.Save((folder_ / "Fonts/T.sft").string()));
        std::vector<uint8_t> page(4 * 4 * 4, 0);
        for (int y = 1; y < 4; ++y) {
            for (int x = 1; x < 3; ++x) {
                std::memset(&page[(y * 4 + x) * 4], 255, 4);
            }
        }
        const std::vector<char> dds = WriteDDS(4, 4, page);
        std::ofstream(folder_ / "Fonts/T0.dds", std::ios::binary).write(dds.data(), std::streamsize(dds.size()));
    }

    // Bakes the YAML with the fonts of the test folder; the pixels, or empty with the log in
    // errors_.
    std::vector<uint8_t> bake(const std::string& yaml, const std::string& dataDir = "") {
        const fs::path path = folder_ / "source.yml";
        std::ofstream(path) << yaml;
        path_ = path.string();
        ::testing::internal::CaptureStderr();
        BakeSource source;
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
        const bool baked = source.Open(path_) &&
                           BakeTexturePixels(source, width, height, pixels, dataDir == "-" ? "" : folder_.string());
        errors_ = ::testing::internal::GetCapturedStderr();
        width_ = width;
        return baked ? pixels : std::vector<uint8_t>{};
    }
    bool is(const std::vector<uint8_t>& pixels, int x, int y, const uint8_t (&colour)[4]) const {
        return std::memcmp(&pixels[(size_t(y) * width_ + size_t(x)) * 4], colour, 4) == 0;
    }

    fs::path folder_;
    std::string path_;
    std::string errors_;
    uint32_t width_ = 0;
};

constexpr const char* PLATE = "Texture:\n  Width: 8\n  Height: 6\n  Colour: [0, 0, 255, 255]\n";

TEST_F(TextLayerTest, LinesAreDrawnInTheGlyphsWhereAlignmentScaleAndAnchorPutThem) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> ink;     // pixels fully covered
        std::vector<std::pair<int, int>> plate;   // pixels left as the plate
    };
    const std::vector<Case> cases = {
        // Centred both ways: the 3-wide line starts at x 3 (rounded), the 4-high block at y 1.
        {"  Text:\n    Font: Fonts/T.sft\n    Colour: [255, 0, 0, 255]\n    Lines: [\"I\"]\n",
         {{3, 1}, {4, 1}, {3, 3}, {4, 3}},
         {{2, 2}, {5, 2}, {3, 0}, {3, 4}, {0, 0}}},
        // Twice the size from the anchor (0, 0), left-aligned: a 4 x 6 block.
        {"  Text:\n    Font: Fonts/T.sft\n    Colour: [255, 0, 0, 255]\n    Scale: 2\n    Align: Left\n"
         "    At: [0, 0]\n    Lines: [\"I\"]\n",
         {{1, 1}, {2, 4}},
         {{5, 2}, {7, 5}}},
        // Two lines in a list of blocks, right-aligned to x 8 (the space counts), 2 apart from y 0.
        {"  Text:\n    - Font: Fonts/T.sft\n      Colour: [255, 0, 0, 255]\n      Align: Right\n      At: [8, 0]\n"
         "      LineSpacing: 0.5\n      Lines: [\"I \", \"I\"]\n",
         {{3, 0}, {4, 2}, {5, 2}, {6, 4}},
         {{7, 0}, {2, 1}, {5, 0}, {5, 1}, {7, 3}}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> pixels = bake(std::string(PLATE) + c.text);
        ASSERT_EQ(pixels.size(), 8u * 6u * 4u) << c.text << errors_;
        for (auto [x, y] : c.ink) {
            EXPECT_TRUE(is(pixels, x, y, RED)) << c.text << " ink at " << x << "," << y;
        }
        for (auto [x, y] : c.plate) {
            EXPECT_TRUE(is(pixels, x, y, BLUE)) << c.text << " plate at " << x << "," << y;
        }
    }
}

TEST_F(TextLayerTest, HalfCoveredAndSeeThroughInkBlendsWithThePlate) {
    // Over a clear plate the ink keeps its colour and takes the coverage as alpha; a
    // half-transparent ink over an opaque plate mixes half and half.
    std::vector<uint8_t> pixels = bake(
        "Texture:\n  Width: 8\n  Height: 6\n  Colour: [0, 0, 0, 0]\n  Text:\n    Font: Fonts/T.sft\n"
        "    Colour: [255, 0, 0, 128]\n    Lines: [\"I\"]\n");
    ASSERT_FALSE(pixels.empty()) << errors_;
    const uint8_t* p = &pixels[(1 * 8 + 3) * 4];
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[3], 128, 1);
    pixels = bake(std::string(PLATE) + "  Text:\n    Font: Fonts/T.sft\n    Colour: [255, 0, 0, 128]\n    Lines: [\"I\"]\n");
    ASSERT_FALSE(pixels.empty()) << errors_;
    p = &pixels[(1 * 8 + 3) * 4];
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_NEAR(p[2], 127, 1);
    EXPECT_EQ(p[3], 255);
}

TEST_F(TextLayerTest, TheGamesStartButtonCarriesItsWordOnItsFace) {
    std::ifstream in(Talvek::Test::DataDir() + "/Textures/UI/Buttons/StartNormal.dds", std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 128u);
    uint32_t height = 0, width = 0;
    std::memcpy(&height, file.data() + 12, 4);
    std::memcpy(&width, file.data() + 16, 4);
    ASSERT_EQ(file.size(), 128u + size_t(width) * height * 4);
    const auto pixel = [&](uint32_t x, uint32_t y) { return reinterpret_cast<const uint8_t*>(&file[128 + (y * width + x) * 4]); };
    const uint8_t face[3] = {70, 78, 110};
    EXPECT_EQ(std::memcmp(pixel(0, 0), face, 3), 0);
    EXPECT_EQ(std::memcmp(pixel(width - 1, height - 1), face, 3), 0);
    // The middle row crosses the letters: some of it is (nearly) the pale ink.
    int ink = 0;
    for (uint32_t x = 0; x < width; ++x) {
        ink += pixel(x, height / 2)[0] > 200 ? 1 : 0;
    }
    EXPECT_GT(ink, 4);
}

TEST_F(TextLayerTest, FaultsNameTheFileAndTheKey) {
    struct Case {
        std::string text;
        std::string dataDir;
        std::string fault;
    };
    const std::vector<Case> cases = {
        {"  Text:\n    Font: Fonts/T.sft\n    Lines: [\"I\"]\n", "-", "Text.Font: needs the data folder"},
        {"  Text:\n    Font: Fonts/None.sft\n    Lines: [\"I\"]\n", "", "Text.Font: "},
        {"  Text:\n    Font: ../T.sft\n    Lines: [\"I\"]\n", "", "Text.Font: \"../T.sft\" must be a data path"},
        {"  Text:\n    - Font: Fonts/T.sft\n      Lines: [\"\xE2\x82\xAC\"]\n", "", "Text[0].Lines[0]: holds a character"},
        {"  Text:\n    Font: Fonts/T.sft\n    Scale: 0\n    Lines: [\"I\"]\n", "", "Text.Scale"},
        {"  Text:\n    Font: Fonts/T.sft\n", "", "Text.Lines: is missing"},
        {"  Text:\n    Font: Fonts/T.sft\n    Align: Middle\n    Lines: [\"I\"]\n", "", "Text.Align"},
        // Ink past an edge would lose letters on the screen: four glyphs of advance 3, centred
        // in 8 pixels, start at x -2.
        {"  Text:\n    Font: Fonts/T.sft\n    Lines: [\"IIII\"]\n", "", "Text.Lines[0]: \"IIII\" spans x -2..9,"},
        {"  Text:\n    - Font: Fonts/T.sft\n      At: [4, 4]\n      Lines: [\"I\"]\n", "", "Text[0].Lines[0]: \"I\" spans x 3..5, y 4..7, outside the 8x6 picture"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(bake(std::string(PLATE) + c.text, c.dataDir).empty()) << c.fault;
        EXPECT_NE(errors_.find(path_ + ": " + c.fault), std::string::npos) << c.fault << "\n" << errors_;
    }
    std::ofstream(folder_ / "Fonts/Bad.sft") << "not a font";
    EXPECT_TRUE(bake(std::string(PLATE) + "  Text:\n    Font: Fonts/Bad.sft\n    Lines: [\"I\"]\n").empty());
    EXPECT_NE(errors_.find("Bad.sft is not a font the engine reads"), std::string::npos) << errors_;
}

}  // namespace
}  // namespace Talvek::Bake
