/*
 * Paints textures into RGBA bytes, four a pixel with the top row first, and serialises such bytes
 * as DDS or BMP files. A source goes through BakeTexturePixels, which validates the keys, draws
 * the fill, lays the border over it and lets the text layer draw last; BakeTexture and BakeIcon
 * differ only in the writer they then call. An image file takes a separate path through FreeImage
 * and joins at the same plain DDS writer. The DDS writer that takes a layout stands apart from
 * both paths and encodes layers, cube faces and packed formats. No state is kept between calls.
 */
#include "tools/bakers/TextureBaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/core/Log.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/TextLayer.h"
#include "tools/bakers/TexturePattern.h"

#include <FreeImage.h>

namespace Talvek::Bake {

namespace {

// Reads a four-channel colour over a default: the caller's bytes are the starting values, so they
// survive a read that changes nothing. Fractions are cut off, not rounded, so 127.9 becomes 127.
// When a channel is out of range, the channels before it have already been written to out.
bool colour(const BakeSource& source, const FileObjectSubNode& node, const char* key, uint8_t out[4]) {
    float values[4];
    std::copy(out, out + 4, values);
    if (!source.Numbers(node, "", key, 4, values)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (values[i] < 0.0f || values[i] > 255.0f) {
            return source.Fail(key, "channels run from 0 to 255");
        }
        out[i] = static_cast<uint8_t>(values[i]);
    }
    return true;
}

// Appends the lowest bytes of value, least significant first, as both file formats need whatever
// the host's byte order: 124 in four bytes becomes 7C 00 00 00.
void putBytes(std::vector<char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}
void put32(std::vector<char>& out, uint32_t value) { putBytes(out, value, 4); }
void put16(std::vector<char>& out, uint16_t value) { putBytes(out, value, 2); }

}  // namespace

// The file is a 4-byte signature, a 124-byte header and then the pixels, so the pixels start at
// byte 128. The fields are positional: dropping or adding one shifts everything after it. The
// pixel bytes are copied as they come, so rgba must hold exactly width * height * 4 bytes to match
// the header.
std::vector<char> WriteDDS(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    std::vector<char> out = {'D', 'D', 'S', ' '};
    put32(out, 124);
    put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    put32(out, height);
    put32(out, width);
    // Bytes in one row, with no padding between rows.
    put32(out, width * 4);
    put32(out, 0);  // depth
    put32(out, 1);  // mip levels
    // Eleven reserved words that pad the header to its fixed size.
    for (int i = 0; i < 11; ++i) {
        put32(out, 0);
    }
    put32(out, 32);           // pixel format size
    put32(out, 0x40 | 0x1);   // RGB with alpha
    put32(out, 0);            // no four-character code
    // Bits per pixel, followed by the red, green, blue and alpha masks. Read as a little-endian
    // word, the lowest byte is red, so these masks describe the R, G, B, A byte order of the
    // buffer and no swizzling is needed.
    put32(out, 32);
    put32(out, 0x000000FF);
    put32(out, 0x0000FF00);
    put32(out, 0x00FF0000);
    put32(out, 0xFF000000);
    put32(out, 0x1000);       // a texture
    // The three remaining capability words and a last reserved one.
    for (int i = 0; i < 4; ++i) {
        put32(out, 0);
    }
    out.insert(out.end(), rgba.begin(), rgba.end());
    return out;
}

namespace {

// Packs R, G, B into 5, 6 and 5 bits by dropping the low bits; alpha is ignored. For example 255,
// 128, 0 gives 31, 32, 0, which packs to 0xFC00.
uint16_t to565(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
}

// One BC1 block of the 4x4 pixels at rows: the block's brightest and darkest 5:6:5 colours as
// its two ends, each pixel taking the nearer end.
void putBc1Block(std::vector<char>& out, const uint8_t* pixels, uint32_t width, uint32_t x0, uint32_t y0) {
    // The starting values are reversed extremes, so the first pixel replaces both. Colours are
    // compared as packed numbers, in which red outweighs green and green outweighs blue.
    uint16_t high = 0, low = 0xFFFF;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            const uint16_t c = to565(pixels + (size_t(y0 + y) * width + x0 + x) * 4);
            high = std::max(high, c);
            low = std::min(low, c);
        }
    }
    uint32_t indices = 0;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            const uint16_t c = to565(pixels + (size_t(y0 + y) * width + x0 + x) * 4);
            // The subtractions are done in int, so they cannot wrap. With high 1000, low 200 and c
            // 500 the distances are 500 and 300, so the pixel takes low; a tie goes to high.
            const bool nearerLow = high - c > c - low;
            // Two bits a pixel, row by row from the lowest bits: the pixel at x 1, y 2 sits at bit
            // 18. Index 0 means the first stored colour and 1 the second.
            indices |= uint32_t(nearerLow ? 1 : 0) << (2 * (y * 4 + x));
        }
    }
    // High must be stored first, to match the indices. In a block of one colour both ends are
    // equal and every index is 0, so BC1's switch to its three-colour mode for equal ends changes
    // nothing.
    put16(out, high);
    put16(out, low);
    put32(out, indices);
}

}  // namespace

// Checks everything before writing a byte, so a refused layout gives an empty vector and not a
// partial file. The signature and two headers take 148 bytes and the encoded layers follow without
// gaps. Surplus bytes at the end of rgba are ignored.
std::vector<char> WriteDDS(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, const DdsLayout& layout) {
    const uint32_t f = layout.format;
    const bool pairs = f == 68 || f == 69;
    if ((f != 27 && f != 28 && !pairs && f != 71) || width == 0 || height == 0 || layout.layers == 0 ||
        (layout.cube && layout.layers % 6 != 0) || (f == 71 && (width % 4 != 0 || height % 4 != 0)) ||
        rgba.size() < size_t(width) * height * 4 * layout.layers) {
        return {};
    }
    // Bytes in one row, or in one row of blocks for BC1, at 8 bytes a block. Width 8 gives 16 for
    // BC1; width 5 gives three pairs, so 12 bytes, for the paired formats.
    const uint32_t pitch = f == 71 ? width / 4 * 8 : pairs ? (width + 1) / 2 * 4 : width * 4;
    std::vector<char> out = {'D', 'D', 'S', ' '};
    put32(out, 124);
    put32(out, 0x1 | 0x2 | 0x4 | 0x1000);   // caps, height, width, pixel format
    put32(out, height);
    put32(out, width);
    put32(out, pitch);
    put32(out, 0);   // depth
    put32(out, 1);   // mip levels
    for (int i = 0; i < 11; ++i) {
        put32(out, 0);
    }
    put32(out, 32);    // pixel format size
    put32(out, 0x4);   // a four-character code
    out.insert(out.end(), {'D', 'X', '1', '0'});
    for (int i = 0; i < 5; ++i) {
        put32(out, 0);   // bit count and masks
    }
    put32(out, 0x1000);                            // a texture
    // The cube flag together with the bits for all six faces.
    put32(out, layout.cube ? 0x200 | 0xFE00 : 0);  // caps2
    for (int i = 0; i < 3; ++i) {
        put32(out, 0);
    }
    // The DX10 extension header starts here, announced by the four-character code above.
    put32(out, f);
    put32(out, 3);   // two-dimensional
    put32(out, layout.cube ? 0x4 : 0);
    // For cubes the array size counts whole cubes, not faces: 12 layers are stored as 2. The check
    // above guarantees the division is exact.
    put32(out, layout.cube ? layout.layers / 6 : layout.layers);
    put32(out, 0);   // alpha mode
    for (uint32_t layer = 0; layer < layout.layers; ++layer) {
        const uint8_t* image = rgba.data() + size_t(layer) * width * height * 4;
        if (f == 71) {
            // Width and height are known to be multiples of 4 here, so no block reads past the
            // edge of its layer.
            for (uint32_t y = 0; y < height; y += 4) {
                for (uint32_t x = 0; x < width; x += 4) {
                    putBc1Block(out, image, width, x, y);
                }
            }
            continue;
        }
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = image + size_t(y) * width * 4;
            if (!pairs) {
                out.insert(out.end(), row, row + size_t(width) * 4);
                continue;
            }
            // Red and blue from the pair's first pixel, green from each.
            for (uint32_t x = 0; x < width; x += 2) {
                const uint8_t* a = row + size_t(x) * 4;
                // The last pixel of an odd row has no partner and is paired with itself.
                const uint8_t* b = x + 1 < width ? a + 4 : a;
                // For a pair 10, 20, 30 and 40, 50, 60, format 68 stores 10, 20, 30, 50 and format
                // 69 stores 20, 10, 50, 30. The second pixel's red and blue are lost, as is alpha.
                const uint8_t block[4] = {f == 68 ? a[0] : a[1], f == 68 ? a[1] : a[0], f == 68 ? a[2] : b[1],
                                          f == 68 ? b[1] : a[2]};
                out.insert(out.end(), block, block + 4);
            }
        }
    }
    return out;
}

// The pixels are built in a local buffer and file is assigned only on success, so a failed bake
// leaves the caller's bytes as they were.
bool BakeTexture(const BakeSource& source, std::vector<char>& file, const std::string& dataDir) {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (!BakeTexturePixels(source, width, height, pixels, dataDir)) {
        return false;
    }
    file = WriteDDS(width, height, pixels);
    return true;
}

bool BakeIcon(const BakeSource& source, std::vector<char>& file, const std::string& dataDir) {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (!BakeTexturePixels(source, width, height, pixels, dataDir)) {
        return false;
    }
    file = WriteBMP(width, height, pixels);
    return true;
}

std::vector<char> WriteBMP(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    // A 32-bit BITMAPINFOHEADER file: BGRA rows, the bottom row first.
    const uint32_t pixelBytes = width * height * 4;
    std::vector<char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 14 + 40 + pixelBytes);  // file size
    put32(out, 0);                     // reserved
    put32(out, 14 + 40);               // offset of the pixels
    put32(out, 40);                    // header size
    put32(out, width);
    put32(out, height);                // positive: bottom-up rows
    // Two 16-bit fields written as one word: the low half comes out first and is the plane count.
    put32(out, 1 | (32u << 16));       // one plane, 32 bits per pixel
    put32(out, 0);                     // no compression
    put32(out, pixelBytes);
    put32(out, 2835);                  // 72 dpi
    put32(out, 2835);
    // Colours used and colours important, both zero because there is no palette.
    put32(out, 0);
    put32(out, 0);
    // Testing before decrementing lets an unsigned counter reach row 0 and stop: height 3 visits
    // rows 2, 1, 0. Four bytes a pixel already meet BMP's row alignment, so no padding is written.
    for (uint32_t row = height; row-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(size_t{row} * width + x) * 4];
            out.push_back(static_cast<char>(p[2]));
            out.push_back(static_cast<char>(p[1]));
            out.push_back(static_cast<char>(p[0]));
            out.push_back(static_cast<char>(p[3]));
        }
    }
    return out;
}

// The steps run in a fixed order because each draws over the last: fill, border, text. On failure
// width, height and pixels may already have been changed, so a caller must not use them after
// false.
bool BakeTexturePixels(const BakeSource& source, uint32_t& width, uint32_t& height, std::vector<uint8_t>& pixels,
                       const std::string& dataDir) {
    const FileObjectSubNode& root = source.Root();
    width = 0;
    height = 0;
    uint32_t cell = 1;
    uint32_t border = 0;
    std::string fill = "Solid";
    uint8_t first[4] = {255, 255, 255, 255}, second[4] = {0, 0, 0, 255};
    if (!source.Unsigned(root, "", "Width", width, true) || !source.Unsigned(root, "", "Height", height, true) ||
        !source.OptionalText(root, "", "Fill", fill) || !colour(source, root, "Colour", first) ||
        !colour(source, root, "Colour2", second) || !source.Unsigned(root, "", "Cell", cell) ||
        !source.Unsigned(root, "", "Border", border)) {
        return false;
    }
    // Runs before the buffer is sized. The limit also keeps width * height * 4 within 32 bits,
    // 67108864 bytes at most, which WriteBMP's arithmetic relies on.
    if (width == 0 || height == 0 || width > 4096 || height > 4096) {
        return source.Fail(width == 0 || width > 4096 ? "Width" : "Height", "must be 1 to 4096");
    }
    pixels.assign(size_t{width} * height * 4, 0);
    if (fill == "Solid" || fill == "Checker") {
        if (cell == 0) {
            return source.Fail("Cell", "must be 1 or more");
        }
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // With a cell of 2, the pixel at 2, 0 has cell sum 1 and takes Colour2, while 5, 1
                // has sum 2 and takes Colour.
                const bool odd = fill == "Checker" && ((x / cell + y / cell) % 2) == 1;
                std::memcpy(&pixels[(size_t{y} * width + x) * 4], odd ? second : first, 4);
            }
        }
    } else if (fill == "Pixels") {
        std::vector<float> values;
        if (!source.NumberList(root, "", "Pixels", values)) {
            return false;
        }
        // Four values a pixel, compared with the buffer just sized: a 2 x 2 picture needs 16.
        if (values.size() != pixels.size()) {
            return source.Fail("Pixels", "needs R, G, B, A for each of the " + std::to_string(width * height) + " pixels");
        }
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i] < 0.0f || values[i] > 255.0f) {
                return source.Fail(BakeSource::Item("", "Pixels", i), "channels run from 0 to 255");
            }
            pixels[i] = static_cast<uint8_t>(values[i]);
        }
    } else if (fill == "Radial") {
        // Colour at the centre fading linearly to Colour2 at the edge of the inscribed disc
        // and beyond: a soft disc for particles.
        const float cx = width * 0.5f, cy = height * 0.5f, radius = std::min(cx, cy);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Distance from the pixel's middle, in radii. In a 4 x 4 picture the pixel at 1, 1
                // gives about 0.354, so a channel fading from 255 to 0 becomes 165; the corner
                // pixel gives 1.06, which the clamp below turns into pure Colour2.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
                const float f = std::clamp(1.0f - d, 0.0f, 1.0f);
                for (int c = 0; c < 4; ++c) {
                    pixels[(size_t{y} * width + x) * 4 + c] =
                        static_cast<uint8_t>(std::lround(second[c] + (first[c] - second[c]) * f));
                }
            }
        }
    } else if (fill == "Pattern") {
        // A procedural surface, drawn from its seed between Colour and Colour2.
        std::string pattern;
        uint32_t seed = 1;
        if (!source.Text(root, "", "Pattern", pattern) || !source.Unsigned(root, "", "Seed", seed)) {
            return false;
        }
        if (!DrawPattern(pattern, seed, first, second, width, height, pixels)) {
            return source.Fail("Pattern", "\"" + pattern + "\" is none of " + PatternNames());
        }
    } else {
        return source.Fail("Fill", "\"" + fill + "\" is none of Solid, Checker, Pixels, Radial, Pattern");
    }
    // A frame of Colour2 the given number of pixels wide round the edge, over any fill.
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Adding border on the left of the comparison avoids an unsigned subtraction that
            // would wrap for a border wider than the picture. Such a border simply covers
            // everything, and a border of 0 matches no pixel.
            if (x < border || y < border || x + border >= width || y + border >= height) {
                std::memcpy(&pixels[(size_t{y} * width + x) * 4], second, 4);
            }
        }
    }
    return DrawTextLayer(source, root, dataDir, width, height, pixels);
}

bool BakeTextureImage(const std::string& path, std::vector<char>& file) {
    // The file's content decides the format first; the name's extension is only the fallback when
    // the content is not recognised.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) {
        format = FreeImage_GetFIFFromFilename(path.c_str());
    }
    FIBITMAP* loaded = format != FIF_UNKNOWN ? FreeImage_Load(format, path.c_str(), 0) : nullptr;
    if (loaded == nullptr) {
        Log::Error("%s: not an image the baker can read", path.c_str());
        return false;
    }
    // The conversion returns a new bitmap, so the loaded one is released straight away, whether or
    // not the conversion succeeded.
    FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    if (bitmap == nullptr) {
        Log::Error("%s: cannot be converted to 32 bits a pixel", path.c_str());
        return false;
    }
    const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    std::vector<uint8_t> pixels(size_t{width} * height * 4);
    // The library keeps rows bottom up and channels in its own order: the file is written
    // top row first, R, G, B, A.
    for (unsigned y = 0; y < height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(height - 1 - y));
        for (unsigned x = 0; x < width; ++x) {
            uint8_t* out = &pixels[(size_t{y} * width + x) * 4];
            out[0] = row[x * 4 + FI_RGBA_RED];
            out[1] = row[x * 4 + FI_RGBA_GREEN];
            out[2] = row[x * 4 + FI_RGBA_BLUE];
            out[3] = row[x * 4 + FI_RGBA_ALPHA];
        }
    }
    // Every pixel has been copied by now, so the bitmap can go before the file is built.
    FreeImage_Unload(bitmap);
    file = WriteDDS(width, height, pixels);
    return true;
}

}  // namespace Talvek::Bake
