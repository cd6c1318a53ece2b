// The "Text" layer of a texture source: blocks of lines drawn over the filled picture in the
// glyphs of a baked bitmap font (a ".sft" file and its page textures, read from the data
// folder the fonts were baked into), so that buttons, panels and prompts carry their words.
// Each block names its font, its lines (UTF-8, Latin-1 characters only), colour, scale,
// alignment and an optional anchor; glyph coverage is sampled bilinearly and laid over the
// picture with straight alpha. Used by one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Talvek {
class FileObjectSubNode;
}

namespace Talvek::Bake {

class BakeSource;

// Draws the blocks of the optional "Text" key of node (a list of blocks, or one block) into
// the RGBA pixels (top row first); fonts are read from dataDir. True when there is no such
// key; false (logged with the file and key) on a source error, a font that cannot be read, or
// a line that would reach past the picture's edge (its letters would be cut off).
bool DrawTextLayer(const BakeSource& source, const FileObjectSubNode& node, const std::string& dataDir,
                   uint32_t width, uint32_t height, std::vector<uint8_t>& pixels);

}  // namespace Talvek::Bake
