// Bakes a texture source (YAML: size and a fill of one colour, a checker of two colours, a
// radial fade, a seeded procedural surface (TexturePattern.h) or a list of pixels, colours as four bytes R, G, B, A, an optional
// "Border" of that many pixels in Colour2 round the edge, then an optional "Text" layer of lines in a baked font's glyphs, TextLayer.h) into an uncompressed 32-bit DDS file
// that the engine's DDS reader loads as R8G8B8A8_UNORM, row 0 at the top; or an image file
// into the same form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Talvek::Bake {

class BakeSource;

// Builds the file's bytes from an opened source; false (logged with file and key) on a
// source error. A text layer reads its fonts from dataDir (the baked data folder).
bool BakeTexture(const BakeSource& source, std::vector<char>& file, const std::string& dataDir = {});
// The same source as a 32-bit BMP file (the window icon).
bool BakeIcon(const BakeSource& source, std::vector<char>& file, const std::string& dataDir = {});
// The RGBA pixels (top row first) a texture source describes; false (logged) on a source error.
bool BakeTexturePixels(const BakeSource& source, uint32_t& width, uint32_t& height, std::vector<uint8_t>& pixels,
                       const std::string& dataDir = {});
// Builds the file's bytes from an image file (PNG, BMP, TGA, JPEG, anything the image library
// reads), converted to 32 bits; false (logged with the path) when it cannot be read.
bool BakeTextureImage(const std::string& path, std::vector<char>& file);
// The bytes of a DDS file holding width x height RGBA pixels (four bytes each, top row first).
std::vector<char> WriteDDS(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

// How a DX10 DDS file stores its pixels: the DXGI format (28 R8G8B8A8, 27 its typeless form,
// 68 R8G8_B8G8 and 69 G8R8_G8B8 with red and blue shared by a pair of pixels, 71 BC1 with
// two colours a 4x4 block), its layers and whether they are cube faces (six a cube).
struct DdsLayout {
    uint32_t format = 28;
    uint32_t layers = 1;
    bool cube = false;
};
// The bytes of a DX10 DDS file of one mip level holding layers x width x height RGBA pixels
// (layer after layer, top row first), encoded as the layout says; empty for a format it does
// not write, a width or height that BC1 cannot block (a multiple of 4) or too few pixels.
std::vector<char> WriteDDS(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, const DdsLayout& layout);
// The bytes of a 32-bit BMP file holding width x height RGBA pixels (top row first).
std::vector<char> WriteBMP(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

}  // namespace Talvek::Bake
