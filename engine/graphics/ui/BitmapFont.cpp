#include "engine/graphics/ui/BitmapFont.h"

#include <cstring>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"
#include "engine/graphics/ui/BitmapText.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/VertexFormat.h"

namespace Talvek {

BitmapFont::BitmapFont(GraphicsSystem* graphics, MaterialCache* materials)
    : graphics_(graphics), materials_(materials) {}

// A font dropped without Deinit still gives its vertex format back.
BitmapFont::~BitmapFont() {
    if (vertexFormat_ != nullptr) {
        graphics_->DestroyVertexFormat(vertexFormat_);
    }
    colours_.Clear();
}

bool BitmapFont::InitFile(const DataLocation& location) {
    if (!image_.Load(location)) {
        return false;
    }
    if (!fixup_()) {
        image_.Free();
        header_ = nullptr;
        glyphs_ = nullptr;
        pages_ = nullptr;
        return false;
    }
    readColours_();
    return true;
}

// Every count is checked before the first offset is fixed, so a refused file leaves
// nothing half done; the three tables are sized by their counts when they are fixed (the
// glyph table by the 256 character codes, whatever the header's unread word holds).
bool BitmapFont::fixup_() {
    auto* header = image_.Record<BitmapFontHeader>(0, 1, "font header");
    if (header == nullptr) {
        return false;
    }
    if (!image_.CheckCount(header->offsetCount, BitmapFontHeader::FIXED_OFFSETS, MAX_OFFSETS, "offset count") ||
        !image_.CheckCount(header->pageCount, MAX_PAGES, "page count") ||
        !image_.CheckCount(header->colourCount, MAX_COLOURS, "colour-code count")) {
        return false;
    }
    const uint32_t pages = header->pageCount;
    const uint32_t colours = header->colourCount;
    const uint32_t extra = header->offsetCount - BitmapFontHeader::FIXED_OFFSETS;
    if (!BakeHelper::PointerFixup(image_, &header->pages, 1, pages) ||
        !BakeHelper::PointerFixup(image_, &header->glyphs, 1, GLYPH_COUNT) ||
        !BakeHelper::PointerFixup(image_, &header->colours, 1, colours) ||
        !BakeHelper::PointerFixup(image_, static_cast<void*>(image_.Data() + sizeof(BitmapFontHeader)), extra)) {
        return false;
    }
    header_ = header;
    pages_ = header->pages.Get();
    glyphs_ = header->glyphs.Get();
    return true;
}

void BitmapFont::readColours_() {
    const BitmapColourCode* codes = header_->colours.Get();
    for (uint32_t i = 0; i < header_->colourCount; ++i) {
        const BitmapColourCode& code = codes[i];
        const std::string key(1, code.code);
        auto* entry = colours_.Find(key);
        if (entry == nullptr) {
            entry = colours_.Insert(key, Color(1, 1, 1, 1));
        }
        entry->value = Color(code.red, code.green, code.blue, 1);
    }
}

bool BitmapFont::Init(const DataLocation& location) { return InitFile(location) && InitGPUThreaded(); }

bool BitmapFont::InitImmediate(const DataLocation& location) { return InitFile(location) && InitGPUImmediate(); }

bool BitmapFont::InitGPUImmediate() {
    initGPU_(true);
    return true;
}

bool BitmapFont::InitGPUThreaded() {
    initGPU_(false);
    return true;
}

// Without a graphics system or a material cache (tools, layout tests) that part is skipped.
void BitmapFont::initGPU_(bool immediate) {
    if (graphics_ != nullptr && vertexFormat_ == nullptr) {
        graphics_->CreateVertexFormat(vertexFormat_);
        PositionUVColorVertex::Format(vertexFormat_);
    }
    if (materials_ == nullptr) {
        return;
    }
    pageMaterials_.clear();
    for (unsigned p = 0; p < PageCount(); ++p) {
        const std::string path = PageName(p);
        pageMaterials_.push_back(immediate ? materials_->LoadImmediate(path) : materials_->Load(path));
    }
}

void BitmapFont::Deinit() {
    if (vertexFormat_ != nullptr) {
        graphics_->DestroyVertexFormat(vertexFormat_);
    }
    pageMaterials_.clear();
    image_.Free();
    header_ = nullptr;
    glyphs_ = nullptr;
    pages_ = nullptr;
}

void BitmapFont::CreateBitmapText(BitmapText*& text) { text = new BitmapText(this); }

void BitmapFont::DestroyBitmapText(BitmapText*& text) {
    delete text;
    text = nullptr;
}

std::string BitmapFont::PageName(unsigned page) const {
    const char* path = pages_[page].path;
    return std::string(path, strnlen(path, BitmapPageName::SIZE));
}

const Color* BitmapFont::ColourCode(char code) const {
    const auto* entry = colours_.Find(std::string(1, code));
    return entry != nullptr ? &entry->value : nullptr;
}

}  // namespace Talvek
