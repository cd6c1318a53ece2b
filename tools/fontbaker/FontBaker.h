// Bakes a font source (YAML: a TrueType face, a pixel size, the shader of the page material
// and the colour codes) into a ".sft" font with one page: every character code 0 to 255
// (read as Latin-1) is rasterised through FreeType and packed into one premultiplied RGBA
// page texture; control codes get empty glyphs. The page material draws without back-face
// culling (text quads wind clockwise) and blends premultiplied colour.
// Used by one thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/math/Color.h"

namespace Talvek::Bake {

class BakeSource;

struct FontSettings {
    std::string face;        // a file name inside the face folder
    uint32_t size = 0;       // pixel height of the em square
    std::string shader;      // shader program of the page material
    std::vector<std::pair<char, Color>> colours;
};

struct BakedFont {
    std::vector<char> sft;
    uint32_t pageWidth = 0;
    uint32_t pageHeight = 0;
    std::vector<uint8_t> page;   // RGBA, top row first
};

// Reads the "Font" source; false (logged with file and key) on a source error.
bool ReadFontSource(const BakeSource& source, FontSettings& out);
// Rasterises the face found in faceFolder and builds the font whose page 0 is the material
// at pageMaterial; false (logged) when the face cannot be read or the glyphs do not fit.
bool RasteriseFont(const FontSettings& settings, const std::string& faceFolder, const std::string& pageMaterial,
                   BakedFont& out);
// Writes dataDir/name.sft, dataDir/name0.dds and dataDir/name0.mat.bin (name is the data
// path without extension, "Fonts/System"); false (logged) on failure.
bool BakeFont(const FontSettings& settings, const std::string& faceFolder, const std::string& dataDir,
              const std::string& name);

}  // namespace Talvek::Bake
