// What the font fuzz target does with one input: the checked fix-up of a ".sft" font file, then a read of every page name, every glyph and every
// colour code the font accepted, so an offset or count the fix-up let through outside the
// file shows as a sanitizer report. Shared by the libFuzzer target and the test that replays
// the kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/ui/BitmapFontFile.h"
#include "fuzz/FuzzInput.h"

namespace Talvek::Fuzz {

inline void FuzzFont(const uint8_t* data, size_t size) {
    BitmapFontFile font;
    if (!font.Load(InputLocation(data, size, "fuzz.sft"))) {
        return;
    }
    volatile float sum = static_cast<float>(font.LineHeight());
    for (unsigned p = 0; p < font.PageCount(); ++p) {
        sum = sum + static_cast<float>(font.PageName(p).size());
    }
    for (unsigned code = 0; code < BitmapFontFile::GLYPH_COUNT; ++code) {
        const BitmapGlyph* glyph = font.Glyph(static_cast<unsigned char>(code));
        sum = sum + glyph->u + glyph->v + glyph->uvWidth + glyph->uvHeight + glyph->width + glyph->height +
              glyph->offsetX + glyph->offsetY + glyph->advance;
        if (const Color* colour = font.ColourCode(static_cast<char>(code))) {
            sum = sum + colour->r + colour->g + colour->b;
        }
    }
    font.Free();
}

}  // namespace Talvek::Fuzz
