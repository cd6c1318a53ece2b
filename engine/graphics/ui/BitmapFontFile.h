// A baked ".sft" font file held in memory: read whole, every count and offset checked
// against its size, then fixed up in place; glyphs, page names and colour codes are read
// from that image. The font (BitmapFont) owns one; it has nothing to do with the GPU, so any
// thread may load it, and once loaded it is only read.
//
// The file, little-endian: line height, page count P, a word the engine does not read (the
// font baker writes 256 there; other writers may write 0), colour-code count C and offset
// count N (at least 3), then N offset words from byte 20: the page-name table (P names of 128
// bytes), the glyph table (always 256 records of ten floats, one per character code) and the
// colour-code table (C records of 16 bytes); further offsets are fixed up and unused.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/BakedPtr.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/templates/HashTable.h"

namespace Talvek {

class DataLocation;

// The metrics of one character, in pixels except the texture rectangle.
struct BitmapGlyph {
    float unused;
    float u, v;                  // texture coordinate of the glyph's top-left corner
    float uvWidth, uvHeight;     // size of the glyph in texture coordinates
    float width, height;         // size of the glyph quad
    float offsetX;               // left edge of the quad from the pen
    float offsetY;               // top edge of the quad below the pen line
    float advance;               // horizontal advance of the pen
};

// One colour code: "^" followed by code switches the text to (red, green, blue).
struct BitmapColourCode {
    char code;
    char unused[3];
    float red, green, blue;
};

struct BitmapPageName {
    static constexpr unsigned SIZE = 128;
    char path[SIZE];             // a baked material, NUL-terminated
};

struct BitmapFontHeader {
    static constexpr unsigned FIXED_OFFSETS = 3;

    uint32_t lineHeight;
    uint32_t pageCount;
    uint32_t unread;             // not read: the glyph table always has GLYPH_COUNT records
    uint32_t colourCount;
    uint32_t offsetCount;        // offset words from here on, at least FIXED_OFFSETS
    BakedPtr<BitmapPageName> pages;
    BakedPtr<BitmapGlyph> glyphs;
    BakedPtr<BitmapColourCode> colours;
};

static_assert(sizeof(BitmapGlyph) == 40);
static_assert(sizeof(BitmapColourCode) == 16);
static_assert(sizeof(BitmapFontHeader) == 32);

class BitmapFontFile {
public:
    // One glyph record per byte value; the largest other counts a font may give.
    static constexpr uint32_t GLYPH_COUNT = 256;
    static constexpr uint32_t MAX_PAGES = 256;
    static constexpr uint32_t MAX_COLOURS = 256;
    static constexpr uint32_t MAX_OFFSETS = 1024;
    static constexpr unsigned COLOUR_BUCKETS = 16;

    BitmapFontFile() = default;
    // The image is owned, so a file is not copied.
    BitmapFontFile(const BitmapFontFile&) = delete;
    BitmapFontFile& operator=(const BitmapFontFile&) = delete;
    ~BitmapFontFile() { colours_.Clear(); }

    // Copies the file, checks every count and offset against its size, fixes the offsets up
    // and reads the colour codes (a later code for the same character wins). False, logged
    // with the file's name and the fault, when the location is invalid or the file is not a
    // well-formed font; the file then holds nothing.
    [[nodiscard]] bool Load(const DataLocation& location);
    // Frees the image and the colour codes.
    void Free();

    bool Loaded() const { return header_ != nullptr; }
    unsigned LineHeight() const { return header_ != nullptr ? header_->lineHeight : 0; }
    unsigned PageCount() const { return header_ != nullptr ? header_->pageCount : 0; }
    // The material path of page p (p below PageCount), cut at its NUL or 128 bytes.
    std::string PageName(unsigned page) const;
    // The metrics of a character code, or null before a font has loaded.
    const BitmapGlyph* Glyph(unsigned char code) const { return glyphs_ != nullptr ? &glyphs_[code] : nullptr; }
    // The colour of a code character, or null when the font has no such code.
    const Color* ColourCode(char code) const;

private:
    bool fixup_();
    void readColours_();

    BakedImage image_;
    BitmapFontHeader* header_ = nullptr;
    const BitmapGlyph* glyphs_ = nullptr;
    const BitmapPageName* pages_ = nullptr;
    HashTable<std::string, Color> colours_{COLOUR_BUCKETS};
};

}  // namespace Talvek
