#include "engine/graphics/ui/BitmapFontFile.h"

#include <cstring>

#include "engine/foundation/data/DataLocation.h"

namespace Talvek {

bool BitmapFontFile::Load(const DataLocation& location) {
    Free();
    if (!image_.Load(location)) {
        return false;
    }
    if (!fixup_()) {
        Free();
        return false;
    }
    readColours_();
    return true;
}

void BitmapFontFile::Free() {
    image_.Free();
    header_ = nullptr;
    glyphs_ = nullptr;
    pages_ = nullptr;
    colours_.Clear();
}

// Every count is checked before the first offset is fixed, so a refused file leaves
// nothing half done; the three tables are sized by their counts when they are fixed (the
// glyph table by the 256 character codes, whatever the header's unread word holds).
bool BitmapFontFile::fixup_() {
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

void BitmapFontFile::readColours_() {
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

std::string BitmapFontFile::PageName(unsigned page) const {
    const char* path = pages_[page].path;
    return std::string(path, strnlen(path, BitmapPageName::SIZE));
}

const Color* BitmapFontFile::ColourCode(char code) const {
    const auto* entry = colours_.Find(std::string(1, code));
    return entry != nullptr ? &entry->value : nullptr;
}

}  // namespace Talvek
