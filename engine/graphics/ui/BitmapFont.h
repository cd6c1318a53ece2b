// A bitmap font baked into a ".sft" file ("Fonts/System.sft"): the page materials that hold
// the glyph images, one metrics record per character code and the colour codes that texts
// switch with "^" and one character. The file is read whole, checked and fixed up in place;
// glyphs and page names are read from that image.
//
// The file, little-endian: line height, page count P, a word the engine does not read (the
// font baker writes 256 there; other writers may write 0), colour-code count C and offset
// count N (at least 3), then N offset words from byte 20: the page-name table (P names of 128
// bytes), the glyph table (always 256 records of ten floats, one per character code) and the
// colour-code table (C records of 16 bytes); further offsets are fixed up and unused.
//
// Threads: InitFile may run on any thread (no GPU work); the GPU set-up and Deinit run on the
// main thread. Once loaded the font is only read, so texts on any thread may lay out with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/BakedPtr.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/templates/HashTable.h"
#include "engine/graphics/resources/MaterialCache.h"

namespace Talvek {

class BitmapText;
class DataLocation;
class GraphicsSystem;
class VertexFormat;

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

class BitmapFont {
public:
    // One glyph record per byte value; the largest other counts a font may give.
    static constexpr uint32_t GLYPH_COUNT = 256;
    static constexpr uint32_t MAX_PAGES = 256;
    static constexpr uint32_t MAX_COLOURS = 256;
    static constexpr uint32_t MAX_OFFSETS = 1024;
    static constexpr unsigned COLOUR_BUCKETS = 16;

    BitmapFont(GraphicsSystem* graphics, MaterialCache* materials);
    // The image is owned, so a font is not copied.
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;
    // Frees the vertex format when Deinit has not.
    ~BitmapFont();

    // Copies the file, checks every count and offset against its size, fixes the offsets up
    // and reads the colour codes (a later code for the same character wins). False, logged
    // with the file's name and the fault, when the location is invalid or the file is not a
    // well-formed font; the font then holds nothing.
    bool InitFile(const DataLocation& location);
    // InitFile, then the GPU set-up; false as soon as a step fails.
    bool Init(const DataLocation& location);
    bool InitImmediate(const DataLocation& location);
    // Make the vertex format and ask the material cache for each page's material (loaded at
    // once or on the thread pool); true.
    bool InitGPUImmediate();
    bool InitGPUThreaded();
    // Frees the vertex format, forgets the page materials (the cache keeps them) and frees
    // the image.
    void Deinit();

    // A new text on this font; the caller destroys it before the font.
    void CreateBitmapText(BitmapText*& text);
    // Deletes the text (when set) and nulls the pointer.
    void DestroyBitmapText(BitmapText*& text);

    bool Loaded() const { return header_ != nullptr; }
    unsigned LineHeight() const { return header_ != nullptr ? header_->lineHeight : 0; }
    unsigned PageCount() const { return header_ != nullptr ? header_->pageCount : 0; }
    // The material path of page p (p below PageCount), cut at its NUL or 128 bytes.
    std::string PageName(unsigned page) const;
    // The metrics of a character code, or null before a font has loaded.
    const BitmapGlyph* Glyph(unsigned char code) const { return glyphs_ != nullptr ? &glyphs_[code] : nullptr; }
    // The colour of a code character, or null when the font has no such code.
    const Color* ColourCode(char code) const;

    GraphicsSystem* Graphics() const { return graphics_; }
    MaterialCache* Materials() const { return materials_; }
    // The format of the texts' vertices; null before the GPU set-up.
    Talvek::VertexFormat* VertexFormat() const { return vertexFormat_; }
    // One material per page, in page order (empty before the GPU set-up).
    const std::vector<MaterialCache::Handle>& PageMaterials() const { return pageMaterials_; }

private:
    bool fixup_();
    void readColours_();
    void initGPU_(bool immediate);

    GraphicsSystem* graphics_;
    MaterialCache* materials_;
    BakedImage image_;
    BitmapFontHeader* header_ = nullptr;
    const BitmapGlyph* glyphs_ = nullptr;
    const BitmapPageName* pages_ = nullptr;
    Talvek::VertexFormat* vertexFormat_ = nullptr;
    std::vector<MaterialCache::Handle> pageMaterials_;
    HashTable<std::string, Color> colours_{COLOUR_BUCKETS};
};

}  // namespace Talvek
