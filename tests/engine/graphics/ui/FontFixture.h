// Builds ".sft" font images in memory for the font, text and text-system tests: a line
// height, page names, the 256-record glyph table and colour codes, laid out as the font
// baker writes them (header, offset words, pages, glyphs, colours).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/ui/BitmapFont.h"

namespace Talvek::Test {

struct FontSpec {
    uint32_t lineHeight = 16;
    std::vector<std::string> pages{"Materials/TestFont.mat.bin"};
    uint32_t unreadWord = BitmapFont::GLYPH_COUNT;   // what the baker writes; the engine ignores it
    std::vector<std::pair<unsigned char, BitmapGlyph>> glyphs;   // the rest stay zero
    std::vector<std::pair<char, Color>> colours;
    uint32_t extraOffsets = 0;
};

// A glyph with a quad of w x h at (offsetX, offsetY), an advance and a texture rectangle.
inline BitmapGlyph MakeGlyph(float w, float h, float offsetX, float offsetY, float advance,
                             float u = 0, float v = 0, float uw = 0.1f, float vh = 0.1f) {
    return BitmapGlyph{0, u, v, uw, vh, w, h, offsetX, offsetY, advance};
}

inline std::vector<char> MakeFontImage(const FontSpec& desc) {
    const uint32_t offsetCount = 3 + desc.extraOffsets;
    const uint32_t pagesAt = 20 + 4 * offsetCount;
    const uint32_t glyphsAt = pagesAt + 128 * static_cast<uint32_t>(desc.pages.size());
    const uint32_t coloursAt = glyphsAt + 40 * BitmapFont::GLYPH_COUNT;
    std::vector<char> bytes(coloursAt + 16 * desc.colours.size(), 0);
    const uint32_t header[8] = {desc.lineHeight, static_cast<uint32_t>(desc.pages.size()), desc.unreadWord,
                                static_cast<uint32_t>(desc.colours.size()), offsetCount, pagesAt, glyphsAt,
                                coloursAt};
    std::memcpy(bytes.data(), header, sizeof(header));
    for (uint32_t i = 0; i < desc.extraOffsets; ++i) {
        std::memcpy(bytes.data() + 32 + 4 * i, &glyphsAt, 4);
    }
    for (size_t p = 0; p < desc.pages.size(); ++p) {
        std::memcpy(bytes.data() + pagesAt + 128 * p, desc.pages[p].data(), std::min<size_t>(desc.pages[p].size(), 127));
    }
    for (const auto& [code, glyph] : desc.glyphs) {
        std::memcpy(bytes.data() + glyphsAt + 40 * code, &glyph, sizeof(glyph));
    }
    for (size_t c = 0; c < desc.colours.size(); ++c) {
        BitmapColourCode code{desc.colours[c].first, {}, desc.colours[c].second.r, desc.colours[c].second.g,
                              desc.colours[c].second.b};
        std::memcpy(bytes.data() + coloursAt + 16 * c, &code, sizeof(code));
    }
    return bytes;
}

// A managed data location over a copy of the bytes, named like a font file.
inline DataLocation FontLocation(const std::vector<char>& bytes, const std::string& name = "Fonts/Test.sft") {
    char* memory = new char[bytes.size()];
    std::memcpy(memory, bytes.data(), bytes.size());
    return DataLocation(memory, static_cast<unsigned>(bytes.size()), name, true);
}

}  // namespace Talvek::Test
