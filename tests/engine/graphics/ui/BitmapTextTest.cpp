#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Random.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "engine/graphics/ui/BitmapText.h"
#include "tests/engine/graphics/ui/FontFixture.h"

namespace Talvek {
namespace {

using Test::FontLocation;
using Test::FontSpec;
using Test::MakeFontImage;
using Test::MakeGlyph;

// Line height 16; 'A' advances 10, 'B' 12, '^' 5 and 'x' 6; "^r" is red, "^g" green.
FontSpec layoutFont() {
    FontSpec desc;
    desc.glyphs = {
        {'A', MakeGlyph(8, 10, 1, 2, 10, 0.25f, 0.5f, 0.125f, 0.25f)},
        {'B', MakeGlyph(6, 10, 2, 2, 12)},
        {'^', MakeGlyph(4, 4, 0, 0, 5)},
        {'x', MakeGlyph(5, 5, 0, 0, 6)},
    };
    desc.colours = {{'r', Color(1, 0, 0, 1)}, {'g', Color(0, 1, 0, 1)}};
    return desc;
}

struct Quad {
    float left, top;
    uint8_t r, g, b, a;
};

std::vector<Quad> quadsOf(const BitmapText& text) {
    std::vector<Quad> quads;
    const auto& v = text.Vertices();
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
        uint8_t bytes[4];
        std::memcpy(bytes, &v[i].colour, 4);
        quads.push_back({v[i + 1].position.x, v[i + 1].position.y, bytes[0], bytes[1], bytes[2], bytes[3]});
    }
    return quads;
}

class BitmapTextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(font_.InitFile(FontLocation(MakeFontImage(layoutFont())))); }
    void TearDown() override { font_.Deinit(); }

    BitmapFont font_{nullptr, nullptr};
};

TEST_F(BitmapTextTest, LaysOutCharactersWithColourCodesLinesAlignmentAndOpacity) {
    constexpr uint8_t F = 255;
    struct Case {
        const char* name;
        std::string text;
        Vector2 alignment;
        float opacity;
        std::vector<Quad> quads;
    };
    const Case cases[] = {
        {"second quad after the first advance", "AB", {0, 0}, 1, {{1, -2, F, F, F, F}, {12, -2, F, F, F, F}}},
        {"known code colours the letter", "^rA", {0, 0}, 1, {{1, -2, F, 0, 0, F}}},
        {"unknown code prints caret and character", "^xA", {0, 0}, 1,
         {{0, 0, F, F, F, F}, {5, 0, F, F, F, F}, {12, -2, F, F, F, F}}},
        {"trailing caret dropped", "A^", {0, 0}, 1, {{1, -2, F, F, F, F}}},
        {"newline glyph, then one line lower", "A\nB", {0, 0}, 1,
         {{1, -2, F, F, F, F}, {10, 0, F, F, F, F}, {2, -18, F, F, F, F}}},
        {"colour carried across the newline", "^rA\nB", {0, 0}, 1,
         {{1, -2, F, 0, 0, F}, {10, 0, F, 0, 0, F}, {2, -18, F, 0, 0, F}}},
        {"alignment (1, 1) ends the widest line at 0", "A\nB", {1, 1}, 1,
         {{-11, 30, F, F, F, F}, {-2, 32, F, F, F, F}, {-10, 14, F, F, F, F}}},
        {"half opacity on white", "A", {0, 0}, 0.5f, {{1, -2, 127, 127, 127, 127}}},
        {"codes back to back: the last wins, later codes still apply", "^r^gA^rB", {0, 0}, 1,
         {{1, -2, 0, F, 0, F}, {12, -2, F, 0, 0, F}}},
        {"a byte above 127 has its own record, here an empty one", "A\xC8" "B", {0, 0}, 1,
         {{1, -2, F, F, F, F}, {10, 0, F, F, F, F}, {12, -2, F, F, F, F}}},
        {"empty text", "", {0, 0}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapText text(&font_);
        text.Alignment(c.alignment);
        text.Opacity(c.opacity);
        text.Text(c.text);
        const std::vector<Quad> quads = quadsOf(text);
        ASSERT_EQ(quads.size(), c.quads.size());
        for (size_t q = 0; q < quads.size(); ++q) {
            EXPECT_FLOAT_EQ(quads[q].left, c.quads[q].left) << "quad " << q;
            EXPECT_FLOAT_EQ(quads[q].top, c.quads[q].top) << "quad " << q;
            EXPECT_EQ((std::vector<int>{quads[q].r, quads[q].g, quads[q].b, quads[q].a}),
                      (std::vector<int>{c.quads[q].r, c.quads[q].g, c.quads[q].b, c.quads[q].a}))
                << "quad " << q;
        }
    }
}

TEST_F(BitmapTextTest, MeasuresTheWidestLineAndEveryLineHeight) {
    BitmapText text(&font_);
    text.Text("A\nB");
    EXPECT_FLOAT_EQ(text.Extent().x, 12);
    EXPECT_FLOAT_EQ(text.Extent().y, 32);
    text.Text("AB^r");   // a code at the end colours nothing and takes no room
    EXPECT_FLOAT_EQ(text.Extent().x, 22);
    EXPECT_FLOAT_EQ(text.Extent().y, 16);
}

TEST_F(BitmapTextTest, CornersRunBottomLeftTopLeftTopRightBottomRightWithTheGlyphsTexture) {
    BitmapText text(&font_);
    text.Text("A");
    const auto& v = text.Vertices();
    ASSERT_EQ(v.size(), 4u);
    const float expected[4][4] = {
        {1, -12, 0.25f, 0.75f}, {1, -2, 0.25f, 0.5f}, {9, -2, 0.375f, 0.5f}, {9, -12, 0.375f, 0.75f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(v[k].position.x, expected[k][0]);
        EXPECT_FLOAT_EQ(v[k].position.y, expected[k][1]);
        EXPECT_FLOAT_EQ(v[k].position.z, 0);
        EXPECT_FLOAT_EQ(v[k].uv.x, expected[k][2]);
        EXPECT_FLOAT_EQ(v[k].uv.y, expected[k][3]);
    }
}

TEST(BitmapFontTest, ReadsMetricsPagesAndColourCodesALaterCodeWinning) {
    FontSpec desc = layoutFont();
    desc.pages = {"Materials/Page0.mat.bin", std::string(130, 'p')};
    desc.colours.push_back({'r', Color(0, 0, 1, 1)});
    desc.extraOffsets = 2;
    BitmapFont font(nullptr, nullptr);
    ASSERT_TRUE(font.InitFile(FontLocation(MakeFontImage(desc))));
    EXPECT_EQ(font.LineHeight(), 16u);
    ASSERT_EQ(font.PageCount(), 2u);
    EXPECT_EQ(font.PageName(0), "Materials/Page0.mat.bin");
    EXPECT_EQ(font.PageName(1), std::string(127, 'p'));
    ASSERT_NE(font.Glyph('B'), nullptr);
    EXPECT_FLOAT_EQ(font.Glyph('B')->advance, 12);
    ASSERT_NE(font.Glyph(255), nullptr);   // every byte value has its record
    EXPECT_FLOAT_EQ(font.Glyph(255)->advance, 0);
    ASSERT_NE(font.ColourCode('r'), nullptr);
    EXPECT_FLOAT_EQ(font.ColourCode('r')->b, 1);
    EXPECT_FLOAT_EQ(font.ColourCode('r')->r, 0);
    EXPECT_EQ(font.ColourCode('q'), nullptr);
    font.Deinit();
    EXPECT_FALSE(font.Loaded());
}

void put32(std::vector<char>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// The header word at byte 8 is not read: whatever it holds, the glyph table has 256 records.
TEST(BitmapFontTest, TheUnreadHeaderWordNeitherSizesNorLimitsTheGlyphTable) {
    for (uint32_t word : {0u, 7u, 256u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(word);
        FontSpec desc = layoutFont();
        desc.unreadWord = word;
        desc.glyphs.push_back({0xF0, MakeGlyph(3, 3, 0, 0, 9)});
        BitmapFont font(nullptr, nullptr);
        ASSERT_TRUE(font.InitFile(FontLocation(MakeFontImage(desc))));
        ASSERT_NE(font.Glyph(0xF0), nullptr);
        EXPECT_FLOAT_EQ(font.Glyph(0xF0)->advance, 9);
        ASSERT_NE(font.ColourCode('g'), nullptr);   // the table after the glyphs is where it was
        EXPECT_FLOAT_EQ(font.ColourCode('g')->g, 1);
    }
}

TEST(BitmapFontTest, RefusesMalformedFilesBeforeUsingThem) {
    const std::vector<char> good = MakeFontImage(layoutFont());
    struct Case {
        const char* name;
        std::function<void(std::vector<char>&)> damage;
    };
    const Case cases[] = {
        {"shorter than its header", [](std::vector<char>& b) { b.resize(24); }},
        {"fewer than three offsets", [](std::vector<char>& b) { put32(b, 16, 2); }},
        {"offset words past the end", [](std::vector<char>& b) { put32(b, 16, 1000); }},
        {"glyph table cut short", [](std::vector<char>& b) { b.resize(b.size() - 40); }},
        {"page table past the end", [](std::vector<char>& b) { put32(b, 20, static_cast<uint32_t>(b.size())); }},
        {"misaligned glyph table", [](std::vector<char>& b) { put32(b, 24, 33); }},
        {"huge colour count", [](std::vector<char>& b) { put32(b, 12, 0x10000000); }},
        {"empty file", [](std::vector<char>& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes = good;
        c.damage(bytes);
        BitmapFont font(nullptr, nullptr);
        DataLocation location = bytes.empty() ? DataLocation() : FontLocation(bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(font.InitFile(location));
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(font.Loaded());
        if (!bytes.empty()) {   // the file and its fault are named
            EXPECT_NE(logged.find("Fonts/Test.sft"), std::string::npos) << logged;
        }
        EXPECT_EQ(font.Glyph('A'), nullptr);
        BitmapText text(&font);
        text.Text("A");   // a text on a font that did not load lays out nothing
        EXPECT_TRUE(text.Vertices().empty());
    }
}

// Damaged files of every kind: a load either refuses the file or gives a font that lays out
// every byte value without reading outside the image (the sanitizer build checks).
TEST(BitmapFontTest, DamagedImagesAreRefusedOrLaidOutSafely) {
    FontSpec desc = layoutFont();
    desc.extraOffsets = 1;
    const std::vector<char> good = MakeFontImage(desc);
    std::string everyByte;
    for (int c = 1; c < 256; ++c) {
        everyByte.push_back(static_cast<char>(c));
    }
    Random random(7);
    Log::Quiet(true);
    unsigned loaded = 0;
    for (int run = 0; run < 400; ++run) {
        std::vector<char> bytes = good;
        const int edits = 1 + random.Next() % 4;
        for (int e = 0; e < edits; ++e) {
            // Mostly the header and offsets, where damage matters; now and then anywhere.
            const size_t at = random.Next() % 4 == 0 ? random.Next() % bytes.size() : random.Next() % 48;
            bytes[at] = static_cast<char>(random.Next() % 2 == 0 ? random.Next() : random.Next() % 8);
        }
        if (random.Next() % 8 == 0) {
            bytes.resize(random.Next() % bytes.size() + 1);
        }
        BitmapFont font(nullptr, nullptr);
        if (font.InitFile(FontLocation(bytes))) {
            ++loaded;
            BitmapText text(&font);
            text.Text(everyByte);
            for (unsigned p = 0; p < font.PageCount(); ++p) {
                EXPECT_LE(font.PageName(p).size(), BitmapPageName::SIZE);
            }
        }
    }
    Log::Quiet(false);
    EXPECT_GT(loaded, 0u);
}

}  // namespace
}  // namespace Talvek
