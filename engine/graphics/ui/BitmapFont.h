// A bitmap font baked into a ".sft" file ("Fonts/System.sft"): the checked file
// (BitmapFontFile: glyph metrics, page names, colour codes) and the GPU side of it, the page
// materials that hold the glyph images and the texts' vertex format.
//
// Threads: InitFile may run on any thread (no GPU work); the GPU set-up and Deinit run on the
// main thread. Once loaded the font is only read, so texts on any thread may lay out with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/ui/BitmapFontFile.h"

namespace Talvek {

class BitmapText;
class DataLocation;
class GraphicsSystem;
class VertexFormat;

class BitmapFont {
public:
    static constexpr uint32_t GLYPH_COUNT = BitmapFontFile::GLYPH_COUNT;
    static constexpr uint32_t MAX_PAGES = BitmapFontFile::MAX_PAGES;
    static constexpr uint32_t MAX_COLOURS = BitmapFontFile::MAX_COLOURS;
    static constexpr uint32_t MAX_OFFSETS = BitmapFontFile::MAX_OFFSETS;

    BitmapFont(GraphicsSystem* graphics, MaterialCache* materials);
    // The image is owned, so a font is not copied.
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;
    // Frees the vertex format when Deinit has not.
    ~BitmapFont();

    // Loads the checked file (BitmapFontFile::Load); false, logged with the file's name and
    // the fault, when it is not a well-formed font, which then holds nothing.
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

    bool Loaded() const { return file_.Loaded(); }
    unsigned LineHeight() const { return file_.LineHeight(); }
    unsigned PageCount() const { return file_.PageCount(); }
    // The material path of page p (p below PageCount), cut at its NUL or 128 bytes.
    std::string PageName(unsigned page) const { return file_.PageName(page); }
    // The metrics of a character code, or null before a font has loaded.
    const BitmapGlyph* Glyph(unsigned char code) const { return file_.Glyph(code); }
    // The colour of a code character, or null when the font has no such code.
    const Color* ColourCode(char code) const { return file_.ColourCode(code); }

    GraphicsSystem* Graphics() const { return graphics_; }
    MaterialCache* Materials() const { return materials_; }
    // The format of the texts' vertices; null before the GPU set-up.
    Talvek::VertexFormat* VertexFormat() const { return vertexFormat_; }
    // One material per page, in page order (empty before the GPU set-up).
    const std::vector<MaterialCache::Handle>& PageMaterials() const { return pageMaterials_; }

private:
    void initGPU_(bool immediate);

    GraphicsSystem* graphics_;
    MaterialCache* materials_;
    BitmapFontFile file_;
    Talvek::VertexFormat* vertexFormat_ = nullptr;
    std::vector<MaterialCache::Handle> pageMaterials_;
};

}  // namespace Talvek
