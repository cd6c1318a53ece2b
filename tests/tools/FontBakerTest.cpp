#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "engine/graphics/ui/BitmapText.h"
#include "engine/graphics/resources/MaterialData.h"
#include "tools/bakers/BakeSource.h"
#include "tools/fontbaker/FontBaker.h"

namespace Talvek::Bake {
namespace {

namespace fs = std::filesystem;

const char* const FACES = "/usr/share/fonts/truetype/dejavu";

DataLocation bytesLocation(const std::vector<char>& bytes, const std::string& name) {
    char* memory = new char[bytes.size()];
    std::memcpy(memory, bytes.data(), bytes.size());
    return DataLocation(memory, static_cast<unsigned>(bytes.size()), name, true);
}

std::vector<char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FontBakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("talvek-fontbaker-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        settings_.face = "DejaVuSansMono.ttf";
        settings_.size = 16;
        settings_.shader = "Shaders/UI.sdr.bin";
        settings_.colours = {{'1', Color(1, 0, 0, 1)}};
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Reads a font source written from the text; false when the reader refused it.
    bool readSource(const std::string& yaml, FontSettings& out) {
        const fs::path path = folder_ / "font.yml";
        std::ofstream(path) << yaml;
        BakeSource source;
        return source.Open(path.string()) && ReadFontSource(source, out);
    }

    // The page's alpha summed over a glyph's rectangle.
    static unsigned coverage(const BakedFont& font, const BitmapGlyph& g) {
        unsigned sum = 0;
        const auto x0 = static_cast<unsigned>(g.u * font.pageWidth + 0.5f);
        const auto y0 = static_cast<unsigned>(g.v * font.pageHeight + 0.5f);
        for (unsigned y = y0; y < y0 + static_cast<unsigned>(g.height); ++y) {
            for (unsigned x = x0; x < x0 + static_cast<unsigned>(g.width); ++x) {
                sum += font.page[(size_t{y} * font.pageWidth + x) * 4 + 3];
            }
        }
        return sum;
    }

    fs::path folder_;
    FontSettings settings_;
};

TEST_F(FontBakerTest, RasterisesEveryByteIntoOnePageThatTheEngineLoads) {
    BakedFont baked;
    ASSERT_TRUE(RasteriseFont(settings_, FACES, "Fonts/Test0.mat.bin", baked));
    BitmapFont font(nullptr, nullptr);
    ASSERT_TRUE(font.InitFile(bytesLocation(baked.sft, "Fonts/Test.sft")));
    uint32_t unreadWord = 0;
    std::memcpy(&unreadWord, baked.sft.data() + 8, 4);
    EXPECT_EQ(unreadWord, 256u);   // the baker keeps writing its glyph count there
    EXPECT_GE(font.LineHeight(), 16u);
    ASSERT_EQ(font.PageCount(), 1u);
    EXPECT_EQ(font.PageName(0), "Fonts/Test0.mat.bin");
    ASSERT_NE(font.ColourCode('1'), nullptr);
    EXPECT_FLOAT_EQ(font.ColourCode('1')->g, 0);

    // A monospaced face: every printable character advances alike, and each one's
    // rectangle lies on the page with its own pixels in it.
    const float advance = font.Glyph('A')->advance;
    EXPECT_GT(advance, 4);
    for (unsigned code : {unsigned('A'), unsigned('g'), unsigned('W'), unsigned('~'), 0xE9u, 0xFFu}) {
        SCOPED_TRACE(code);
        const BitmapGlyph& g = *font.Glyph(static_cast<unsigned char>(code));
        EXPECT_FLOAT_EQ(g.advance, advance);
        EXPECT_GT(g.width, 0);
        EXPECT_LE(g.u + g.uvWidth, 1.0f);
        EXPECT_LE(g.v + g.uvHeight, 1.0f);
        EXPECT_FLOAT_EQ(g.uvWidth * baked.pageWidth, g.width);
        EXPECT_GE(g.offsetY, 0);
        EXPECT_LE(g.offsetY + g.height, static_cast<float>(font.LineHeight()));
        EXPECT_GT(coverage(baked, g), 255u);
    }
    // The descender reaches below the baseline that 'A' stands on.
    EXPECT_GT(font.Glyph('g')->offsetY + font.Glyph('g')->height, font.Glyph('A')->offsetY + font.Glyph('A')->height);
    for (unsigned code : {0u, 9u, 10u, 0x7Fu, 0x85u}) {
        EXPECT_EQ(font.Glyph(static_cast<unsigned char>(code))->width, 0) << code;
        EXPECT_EQ(font.Glyph(static_cast<unsigned char>(code))->advance, 0) << code;
    }
    EXPECT_EQ(font.Glyph(' ')->width, 0);
    EXPECT_FLOAT_EQ(font.Glyph(' ')->advance, advance);

    BitmapText text(&font);
    text.Text("^1AB\nC");
    EXPECT_EQ(text.Vertices().size(), 16u);   // A, B, the newline's empty quad, C
    EXPECT_FLOAT_EQ(text.Extent().x, 2 * advance);
}

TEST_F(FontBakerTest, WritesTheFontItsPageTextureAndAPageMaterialWithoutCulling) {
    ASSERT_TRUE(BakeFont(settings_, FACES, folder_.string(), "Fonts/Test"));
    EXPECT_FALSE(fs::exists(folder_ / "Fonts/Test0.mat.bin.yml"));   // the material's source is gone
    const std::vector<char> dds = readFile(folder_ / "Fonts/Test0.dds");
    ASSERT_GT(dds.size(), 128u);
    EXPECT_EQ(std::string(dds.data(), 4), "DDS ");

    BakedImage material;
    ASSERT_TRUE(material.Load(bytesLocation(readFile(folder_ / "Fonts/Test0.mat.bin"), "Fonts/Test0.mat.bin")));
    ASSERT_TRUE(MaterialData::Fixup(material));
    const MaterialPassData& pass = reinterpret_cast<MaterialData*>(material.Data())->passes.Get()[0];
    EXPECT_STREQ(pass.shaderPath, "Shaders/UI.sdr.bin");
    ASSERT_TRUE(pass.flags & MaterialPassData::HasRaster);
    EXPECT_EQ(pass.raster->cullMode, 1u);   // none
    ASSERT_EQ(pass.samplerCount, 1u);
    EXPECT_STREQ(pass.samplers.Get()[0].texturePath, "Fonts/Test0.dds");

    BitmapFont font(nullptr, nullptr);
    EXPECT_TRUE(font.InitFile(bytesLocation(readFile(folder_ / "Fonts/Test.sft"), "Fonts/Test.sft")));
}

TEST_F(FontBakerTest, RefusesBadSourcesAndMissingFaces) {
    const std::string good = "Font:\n  Face: DejaVuSans.ttf\n  Size: 24\n  Shader: Shaders/UI.sdr.bin\n";
    FontSettings read;
    ASSERT_TRUE(readSource(good + "  Colours:\n    - Code: r\n      Colour: [1, 0, 0]\n", read));
    EXPECT_EQ(read.size, 24u);
    ASSERT_EQ(read.colours.size(), 1u);
    EXPECT_EQ(read.colours[0].first, 'r');

    const char* const bad[] = {
        "Font:\n  Face: DejaVuSans.ttf\n  Shader: Shaders/UI.sdr.bin\n",
        "Font:\n  Face: DejaVuSans.ttf\n  Size: 0\n  Shader: Shaders/UI.sdr.bin\n",
        "Font:\n  Face: ../../etc/passwd\n  Size: 16\n  Shader: Shaders/UI.sdr.bin\n",
    };
    for (const char* yaml : bad) {
        EXPECT_FALSE(readSource(yaml, read)) << yaml;
    }
    EXPECT_FALSE(readSource(good + "  Colours:\n    - Code: ab\n      Colour: [1, 0, 0]\n", read));

    settings_.face = "NoSuchFace.ttf";
    BakedFont baked;
    EXPECT_FALSE(RasteriseFont(settings_, FACES, "Fonts/Test0.mat.bin", baked));
    EXPECT_FALSE(BakeFont(settings_, FACES, folder_.string(), "Fonts/Test"));
    EXPECT_FALSE(fs::exists(folder_ / "Fonts/Test.sft"));
}

}  // namespace
}  // namespace Talvek::Bake
