/*
 * Bakes a font face at one pixel size into a texture page, a material that draws it and a glyph
 * table. FreeType renders the characters to grey coverage, which is packed in rows on the smallest
 * page width that holds it; the page is then painted and the table filled with places and metrics.
 * The page size must be final before painting and before the table is built, because both derive
 * positions from it. Rasters and glyph records share one index, the character code, so control
 * codes keep an empty entry instead of being left out.
 */
#include "tools/fontbaker/FontBaker.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/foundation/core/Log.h"
#include "engine/graphics/ui/BitmapFont.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/ImageWriter.h"
#include "tools/bakers/MaterialBaker.h"
#include "tools/bakers/TextureBaker.h"

namespace Talvek::Bake {

namespace {

constexpr uint32_t GLYPHS = BitmapFont::GLYPH_COUNT;
constexpr uint32_t LARGEST_PAGE = 4096;
// Empty pixels kept between neighbouring glyphs and along the edges of the page.
constexpr uint32_t PADDING = 1;

// Codes without a printable Latin-1 character: C0, DEL and C1 controls.
bool isControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// One rendered character. The coverage holds width times height bytes without row padding; left
// runs from the pen to the first column, and top from the baseline up to the first row. A default
// Raster is an empty glyph that does not move the pen.
struct Raster {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> coverage;
    int left = 0, top = 0;
    int advance = 0;
    uint32_t x = 0, y = 0;   // place on the page
};

// Shelf packing left to right, top to bottom; false when the glyphs need more rows than
// the page has.
bool pack(std::vector<Raster>& rasters, uint32_t width, uint32_t& height) {
    // Each call starts afresh and overwrites the places of an earlier try. On a 64-pixel page,
    // glyphs of 30 by 20 go to x 1 and x 32; a third would need 63 + 30 + 1 = 94, so it opens a
    // new row at y 1 + 20 + 1 = 22, and the height becomes 22 + 20 + 1 = 43.
    uint32_t x = PADDING, y = PADDING, shelf = 0;
    for (Raster& r : rasters) {
        if (r.width == 0 || r.height == 0) {
            // Empty glyphs, such as control codes, take no room and keep the place 0, 0.
            continue;
        }
        // A glyph wider than an empty row would run past the edge even after a row break, so the
        // try fails and the caller widens the page.
        if (r.width + 2 * PADDING > width) {
            return false;
        }
        if (x + r.width + PADDING > width) {
            x = PADDING;
            y += shelf + PADDING;
            shelf = 0;
        }
        r.x = x;
        r.y = y;
        x += r.width + PADDING;
        shelf = std::max(shelf, r.height);
    }
    height = y + shelf + PADDING;
    return height <= width;
}

bool rasterise(FT_Face face, std::vector<Raster>& out, const std::string& path) {
    out.assign(GLYPHS, Raster{});
    for (uint32_t code = 0; code < GLYPHS; ++code) {
        if (isControl(code)) {
            continue;
        }
        // A character the face lacks is no error here: FreeType loads the face's missing-character
        // glyph for it.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
            Log::Error("%s: character %u cannot be rendered", path.c_str(), code);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The copy below takes one byte as one pixel, which holds only for this 8-bit mode.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            Log::Error("%s: character %u is not rendered as grey levels", path.c_str(), code);
            return false;
        }
        Raster& r = out[code];
        r.width = bitmap.width;
        r.height = bitmap.rows;
        r.left = slot->bitmap_left;
        r.top = slot->bitmap_top;
        // The advance comes in 64ths of a pixel and is rounded to the nearest whole one: 544 (8.5
        // pixels) gives 576 >> 6 = 9, and 528 (8.25) gives 560 >> 6 = 8.
        r.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        r.coverage.resize(size_t{r.width} * r.height);
        for (uint32_t row = 0; row < r.height; ++row) {
            // Rows lie pitch bytes apart, which can differ from the width. They must be copied
            // now, because the next FT_Load_Char reuses the face's one glyph slot.
            const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            std::copy(line, line + r.width, r.coverage.begin() + static_cast<ptrdiff_t>(row) * r.width);
        }
    }
    return true;
}

void buildImage(const FontSettings& settings, const std::vector<Raster>& rasters, uint32_t lineHeight,
                int ascender, const std::string& pageMaterial, BakedFont& out) {
    ImageWriter image;
    // Each block is added before the first pointer is taken with At, so no pointer is held while
    // the image grows. Keep that order when adding a block.
    const uint32_t header = image.Add<BitmapFontHeader>();
    const uint32_t pages = image.Add<BitmapPageName>();
    const uint32_t glyphs = image.Add<BitmapGlyph>(GLYPHS);
    const uint32_t colours = image.Add<BitmapColourCode>(static_cast<uint32_t>(settings.colours.size()));
    BitmapFontHeader* h = image.At<BitmapFontHeader>(header);
    h->lineHeight = lineHeight;
    h->pageCount = 1;
    h->unread = GLYPHS;   // the engine does not read it; the glyph count, for other readers
    h->colourCount = static_cast<uint32_t>(settings.colours.size());
    h->offsetCount = BitmapFontHeader::FIXED_OFFSETS;
    image.Point(header, &BitmapFontHeader::pages, pages);
    image.Point(header, &BitmapFontHeader::glyphs, glyphs);
    image.Point(header, &BitmapFontHeader::colours, colours);
    CopyText(image.At<BitmapPageName>(pages)->path, BitmapPageName::SIZE, pageMaterial);

    const float w = static_cast<float>(out.pageWidth);
    const float ht = static_cast<float>(out.pageHeight);
    for (uint32_t code = 0; code < GLYPHS; ++code) {
        const Raster& r = rasters[code];
        BitmapGlyph& g = image.At<BitmapGlyph>(glyphs)[code];
        // Texture coordinates are fractions of the final page: x 32 on a 64-pixel page gives 0.5.
        g.u = static_cast<float>(r.x) / w;
        g.v = static_cast<float>(r.y) / ht;
        g.uvWidth = static_cast<float>(r.width) / w;
        g.uvHeight = static_cast<float>(r.height) / ht;
        g.width = static_cast<float>(r.width);
        g.height = static_cast<float>(r.height);
        g.offsetX = static_cast<float>(r.left);
        // FreeType measures top upwards from the baseline, while this offset runs down from the
        // ascender line: an ascender of 12 and a top of 9 give 3. A glyph rising above the
        // ascender gets a negative offset.
        g.offsetY = static_cast<float>(ascender - r.top);
        g.advance = static_cast<float>(r.advance);
    }
    for (size_t i = 0; i < settings.colours.size(); ++i) {
        BitmapColourCode& c = image.At<BitmapColourCode>(colours)[i];
        c.code = settings.colours[i].first;
        c.red = settings.colours[i].second.r;
        c.green = settings.colours[i].second.g;
        c.blue = settings.colours[i].second.b;
    }
    out.sft = image.Bytes();
}

// White glyphs with premultiplied alpha: every channel is the coverage.
void paint(const std::vector<Raster>& rasters, BakedFont& out) {
    out.page.assign(size_t{out.pageWidth} * out.pageHeight * 4, 0);
    for (const Raster& r : rasters) {
        for (uint32_t row = 0; row < r.height; ++row) {
            for (uint32_t col = 0; col < r.width; ++col) {
                const uint8_t a = r.coverage[size_t{row} * r.width + col];
                // Four bytes a pixel, rows from the top: on a 64-pixel page the first pixel of a
                // glyph at x 32, y 1 starts at byte (1 * 64 + 32) * 4 = 384.
                uint8_t* pixel = &out.page[((size_t{r.y} + row) * out.pageWidth + r.x + col) * 4];
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = a;
            }
        }
    }
}

// The page is laid over what is below it premultiplied, alpha as colour: where the page is empty
// the target keeps its own alpha (an opaque back buffer stays opaque around the strokes).
std::string materialSource(const FontSettings& settings, const std::string& texture) {
    // The source factor is One because the page's colour already carries the coverage; multiplying
    // by alpha again would darken the soft edges of the strokes.
    return "Material:\n"
           "  Passes:\n"
           "    - Shader: " + settings.shader + "\n"
           "      Raster:\n"
           "        Cull: None\n"
           "      Depth:\n"
           "        Test: false\n"
           "        Write: false\n"
           "      Blend:\n"
           "        - Enable: true\n"
           "          Src: One\n"
           "          Dest: InvSrcAlpha\n"
           "          SrcAlpha: One\n"
           "          DestAlpha: InvSrcAlpha\n"
           "      Samplers:\n"
           "        - Texture: " + texture + "\n"
           "          Filter: Point\n"
           "          AddressU: Clamp\n"
           "          AddressV: Clamp\n";
}

bool saveBytes(const std::string& path, const std::vector<char>& bytes) {
    ImageWriter file;
    file.AddCopy(bytes.data(), static_cast<uint32_t>(bytes.size()), 1);
    return file.Save(path);
}

// The material goes through the material baker from a source written beside the output.
bool bakePageMaterial(const FontSettings& settings, const std::string& texture, const std::string& path) {
    const std::string sourcePath = path + ".yml";
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    {
        // The inner scope closes the file, and so flushes it, before BakeSource opens the same
        // path.
        std::ofstream out(sourcePath, std::ios::binary | std::ios::trunc);
        out << materialSource(settings, texture);
        if (!out) {
            Log::Error("%s: cannot be written", sourcePath.c_str());
            return false;
        }
    }
    BakeSource source;
    ImageWriter image;
    const bool baked = source.Open(sourcePath) && BakeMaterial(source, image) && image.Save(path);
    // Reached whether or not the bake succeeded, so the temporary source does not stay beside the
    // output.
    std::filesystem::remove(sourcePath, ignored);
    return baked;
}

}  // namespace

bool ReadFontSource(const BakeSource& source, FontSettings& out) {
    const FileObjectSubNode& root = source.Root();
    if (!source.Text(root, "", "Face", out.face) || !source.Unsigned(root, "", "Size", out.size, true) ||
        !source.Text(root, "", "Shader", out.shader)) {
        return false;
    }
    // The name is appended to the face folder, so a slash or ".." could lead out of it.
    if (out.face.find('/') != std::string::npos || out.face.find("..") != std::string::npos) {
        return source.Fail("Face", "must be a file name inside the face folder");
    }
    if (out.size < 4 || out.size > 256) {
        return source.Fail("Size", "must lie within 4..256 pixels");
    }
    if (out.shader.size() >= 131) {
        return source.Fail("Shader", "is longer than 130 characters");
    }
    std::vector<const FileObjectSubNode*> colours;
    if (!source.Objects(root, "", "Colours", colours)) {
        return false;
    }
    if (colours.size() > BitmapFont::MAX_COLOURS) {
        return source.Fail("Colours", "holds more than 256 codes");
    }
    // Cleared so that settings used for an earlier source do not keep its codes. The fields are
    // filled as they are read, so after a false result they may be partly set.
    out.colours.clear();
    for (size_t i = 0; i < colours.size(); ++i) {
        const std::string at = BakeSource::Item("", "Colours", i);
        std::string code;
        float rgb[3] = {1, 1, 1};
        if (!source.Text(*colours[i], at, "Code", code) || !source.Numbers(*colours[i], at, "Colour", 3, rgb)) {
            return false;
        }
        // The size counts bytes, and the code is stored as a single char: "r" passes, while an
        // accented letter of two bytes in UTF-8 is refused.
        if (code.size() != 1) {
            return source.Fail(BakeSource::Key(at, "Code"), "must be one character");
        }
        out.colours.push_back({code[0], Color(rgb[0], rgb[1], rgb[2], 1)});
    }
    return true;
}

bool RasteriseFont(const FontSettings& settings, const std::string& faceFolder, const std::string& pageMaterial,
                   BakedFont& out) {
    const std::string path = faceFolder + "/" + settings.face;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        Log::Error("%s: the font library does not start", path.c_str());
        return false;
    }
    FT_Face face = nullptr;
    // Failures below only leave this false instead of returning, so that the face and the library
    // are released on one path.
    bool ok = false;
    std::vector<Raster> rasters;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        // The face stays null in this case, which is why its release below is conditional.
        Log::Error("%s: missing or not a font face", path.c_str());
    } else if (FT_Set_Pixel_Sizes(face, 0, settings.size) != 0) {
        Log::Error("%s: has no size of %u pixels", path.c_str(), settings.size);
    } else {
        ok = rasterise(face, rasters, path);
    }
    // The metrics belong to the face and must be read before it is released. They are in 64ths of
    // a pixel and rounded up, so that lines do not come out too tight: 1168 (18.25 pixels) gives
    // 1231 >> 6 = 19.
    const uint32_t lineHeight = ok ? static_cast<uint32_t>((face->size->metrics.height + 63) >> 6) : 0;
    const int ascender = ok ? static_cast<int>((face->size->metrics.ascender + 63) >> 6) : 0;
    if (face != nullptr) {
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    if (!ok) {
        return false;
    }

    // The width doubles from 64 until the glyphs fit in a height no greater than the width; 4096
    // is the last width tried.
    uint32_t width = 64, height = 0;
    while (!pack(rasters, width, height)) {
        width *= 2;
        if (width > LARGEST_PAGE) {
            Log::Error("%s: %u-pixel glyphs do not fit on one %u-pixel page", path.c_str(), settings.size,
                       LARGEST_PAGE);
            return false;
        }
    }
    out.pageWidth = width;
    // Rounding up to a power of two only adds empty rows at the bottom, so the packed places stay
    // valid: 43 becomes 64. The result cannot exceed the width, itself a power of two no smaller
    // than the height.
    out.pageHeight = std::bit_ceil(height);
    paint(rasters, out);
    buildImage(settings, rasters, lineHeight, ascender, pageMaterial, out);
    return true;
}

bool BakeFont(const FontSettings& settings, const std::string& faceFolder, const std::string& dataDir,
              const std::string& name) {
    // A font named "menu" gives menu0.dds, menu0.mat.bin and menu.sft. The material and the glyph
    // table refer to the others by these names without the data folder.
    const std::string texture = name + "0.dds";
    const std::string material = name + "0.mat.bin";
    BakedFont font;
    // The steps stop at the first failure, and the .sft comes last, so it is written only once the
    // page and the material it depends on have been saved.
    return RasteriseFont(settings, faceFolder, material, font) &&
           saveBytes(dataDir + "/" + texture, WriteDDS(font.pageWidth, font.pageHeight, font.page)) &&
           bakePageMaterial(settings, texture, dataDir + "/" + material) &&
           saveBytes(dataDir + "/" + name + ".sft", font.sft);
}

}  // namespace Talvek::Bake
