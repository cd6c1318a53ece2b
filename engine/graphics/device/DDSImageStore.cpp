#include "engine/graphics/device/DDSImageStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Talvek {

namespace {

// Files whose pixels would need more than this are refused before anything is allocated.
constexpr uint64_t MaxPixelBytes = 1ull << 30;

constexpr uint32_t fourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

uint32_t read32(const uint8_t* bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

enum class Conversion {
    None,
    Premultiplied,   // copied as is; the data is marked as premultiplied
    OpaqueAlpha,
    Swizzle,         // exchange the 10-bit red and blue fields
    Expand888,
    ExpandA8R3G3B2,
    ExpandR3G3B2,
    ExpandPalette,
    ExpandPaletteAlpha,
    ExpandA4L4,
};

// Bits per pixel of the file's own pixels for the expanding conversions; 0 for the rest.
uint32_t sourceBits(Conversion conversion) {
    switch (conversion) {
        case Conversion::Expand888: return 24;
        case Conversion::ExpandA8R3G3B2:
        case Conversion::ExpandPaletteAlpha: return 16;
        case Conversion::ExpandPalette:
        case Conversion::ExpandR3G3B2:
        case Conversion::ExpandA4L4: return 8;
        default: return 0;
    }
}

struct LegacyRow {
    uint32_t flags;
    uint32_t codeOrBits;
    uint32_t r, g, b, a;
    uint32_t format;
    Conversion conversion;
};

constexpr uint32_t FourCCFlag = 0x4;
constexpr uint32_t PaletteFlag = 0x20;

// Tried in order; the first row that matches wins.
const LegacyRow legacyRows[] = {
    {0x4, fourCC('D', 'X', 'T', '1'), 0, 0, 0, 0, 71, Conversion::None},
    {0x4, fourCC('D', 'X', 'T', '3'), 0, 0, 0, 0, 74, Conversion::None},
    {0x4, fourCC('D', 'X', 'T', '5'), 0, 0, 0, 0, 77, Conversion::None},
    {0x4, fourCC('D', 'X', 'T', '2'), 0, 0, 0, 0, 74, Conversion::Premultiplied},
    {0x4, fourCC('D', 'X', 'T', '4'), 0, 0, 0, 0, 77, Conversion::Premultiplied},
    {0x4, fourCC('B', 'C', '4', 'U'), 0, 0, 0, 0, 80, Conversion::None},
    {0x4, fourCC('B', 'C', '4', 'S'), 0, 0, 0, 0, 81, Conversion::None},
    {0x4, fourCC('B', 'C', '5', 'U'), 0, 0, 0, 0, 83, Conversion::None},
    {0x4, fourCC('B', 'C', '5', 'S'), 0, 0, 0, 0, 84, Conversion::None},
    {0x4, fourCC('A', 'T', 'I', '1'), 0, 0, 0, 0, 80, Conversion::None},
    {0x4, fourCC('A', 'T', 'I', '2'), 0, 0, 0, 0, 83, Conversion::None},
    {0x4, fourCC('R', 'G', 'B', 'G'), 0, 0, 0, 0, 68, Conversion::None},
    {0x4, fourCC('G', 'R', 'G', 'B'), 0, 0, 0, 0, 69, Conversion::None},
    {0x41, 32, 0xff0000, 0xff00, 0xff, 0xff000000, 87, Conversion::None},
    {0x40, 32, 0xff0000, 0xff00, 0xff, 0, 88, Conversion::None},
    {0x41, 32, 0xff, 0xff00, 0xff0000, 0xff000000, 28, Conversion::None},
    {0x40, 32, 0xff, 0xff00, 0xff0000, 0, 28, Conversion::OpaqueAlpha},
    {0x40, 32, 0xffff, 0xffff0000, 0, 0, 35, Conversion::None},
    {0x40, 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000, 24, Conversion::Swizzle},
    {0x40, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000, 24, Conversion::None},
    {0x40, 24, 0xff0000, 0xff00, 0xff, 0, 28, Conversion::Expand888},
    {0x40, 16, 0xf800, 0x7e0, 0x1f, 0, 85, Conversion::None},
    {0x41, 16, 0x7c00, 0x3e0, 0x1f, 0x8000, 86, Conversion::None},
    {0x40, 16, 0x7c00, 0x3e0, 0x1f, 0, 86, Conversion::OpaqueAlpha},
    {0x40, 16, 0xe0, 0x1c, 0x3, 0xff00, 28, Conversion::ExpandA8R3G3B2},
    {0x40, 8, 0xe0, 0x1c, 0x3, 0, 85, Conversion::ExpandR3G3B2},
    {0x20000, 8, 0xff, 0, 0, 0, 61, Conversion::None},
    {0x20000, 16, 0xffff, 0, 0, 0, 56, Conversion::None},
    {0x20001, 16, 0xff, 0, 0, 0xff00, 49, Conversion::None},
    {0x2, 8, 0, 0, 0, 0xff, 65, Conversion::None},
    {0x4, 36, 0, 0, 0, 0, 11, Conversion::None},
    {0x4, 110, 0, 0, 0, 0, 13, Conversion::None},
    {0x4, 111, 0, 0, 0, 0, 54, Conversion::None},
    {0x4, 112, 0, 0, 0, 0, 34, Conversion::None},
    {0x4, 113, 0, 0, 0, 0, 10, Conversion::None},
    {0x4, 114, 0, 0, 0, 0, 41, Conversion::None},
    {0x4, 115, 0, 0, 0, 0, 16, Conversion::None},
    {0x4, 116, 0, 0, 0, 0, 2, Conversion::None},
    {0x40, 32, 0xffffffff, 0, 0, 0, 41, Conversion::None},
    {0x20, 16, 0, 0, 0, 0, 28, Conversion::ExpandPaletteAlpha},
    {0x20, 8, 0, 0, 0, 0, 28, Conversion::ExpandPalette},
    {0x41, 16, 0xf00, 0xf0, 0xf, 0xf000, 115, Conversion::None},
    {0x40, 16, 0xf00, 0xf0, 0xf, 0, 115, Conversion::OpaqueAlpha},
    {0x20000, 8, 0xf, 0, 0, 0xf0, 115, Conversion::ExpandA4L4},
};

const LegacyRow* matchLegacy(const uint8_t* header) {
    const uint32_t flags = read32(header, 80);
    const uint32_t code = read32(header, 84);
    const uint32_t bits = read32(header, 88);
    const uint32_t masks[4] = {read32(header, 92), read32(header, 96), read32(header, 100), read32(header, 104)};
    for (const LegacyRow& row : legacyRows) {
        if ((row.flags & flags) == 0) {
            continue;
        }
        if ((row.flags & FourCCFlag) != 0) {
            if (code == row.codeOrBits) {
                return &row;
            }
        } else if ((row.flags & PaletteFlag) != 0) {
            if (bits == row.codeOrBits) {
                return &row;
            }
        } else if (bits == row.codeOrBits && masks[0] == row.r && masks[1] == row.g && masks[2] == row.b &&
                   masks[3] == row.a) {
            return &row;
        }
    }
    return nullptr;
}

// Repeats the source bits from the top down until the target width is filled.
uint32_t widen(uint32_t value, int from, int to) {
    uint32_t result = 0;
    for (int filled = 0; filled < to; filled += from) {
        const int shift = to - filled - from;
        result |= shift >= 0 ? value << shift : value >> -shift;
    }
    return result & ((1u << to) - 1);
}

// Converts one row of the file into one row of the store; false when the rows do not hold
// the pixels the conversion needs.
bool expandRow(Conversion conversion, const uint8_t* source, uint32_t sourceBytes, uint8_t* target,
               uint32_t targetBytes, uint32_t width, const uint8_t* palette) {
    const uint32_t in = sourceBits(conversion) / 8;
    const uint32_t out = conversion == Conversion::ExpandR3G3B2 || conversion == Conversion::ExpandA4L4 ? 2 : 4;
    if (uint64_t(width) * in > sourceBytes || uint64_t(width) * out > targetBytes) {
        return false;
    }
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* s = source + x * in;
        uint8_t* t = target + x * out;
        switch (conversion) {
            case Conversion::Expand888:
                t[0] = s[2];
                t[1] = s[1];
                t[2] = s[0];
                t[3] = 255;
                break;
            case Conversion::ExpandA8R3G3B2:
                t[0] = uint8_t(widen(s[0] >> 5, 3, 8));
                t[1] = uint8_t(widen((s[0] >> 2) & 7, 3, 8));
                t[2] = uint8_t(widen(s[0] & 3, 2, 8));
                t[3] = s[1];
                break;
            case Conversion::ExpandR3G3B2: {
                const uint32_t pixel = widen(s[0] >> 5, 3, 5) << 11 | widen((s[0] >> 2) & 7, 3, 6) << 5 |
                                       widen(s[0] & 3, 2, 5);
                t[0] = uint8_t(pixel);
                t[1] = uint8_t(pixel >> 8);
                break;
            }
            case Conversion::ExpandPalette:
                std::memcpy(t, palette + s[0] * 4, 4);
                break;
            case Conversion::ExpandPaletteAlpha:
                std::memcpy(t, palette + s[0] * 4, 4);
                t[3] |= s[1];
                break;
            case Conversion::ExpandA4L4: {
                const uint32_t l = s[0] & 0xF;
                const uint32_t a = s[0] >> 4;
                const uint32_t pixel = l | l << 4 | l << 8 | a << 12;
                t[0] = uint8_t(pixel);
                t[1] = uint8_t(pixel >> 8);
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

void opaqueRow(uint32_t format, uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x) {
        switch (format) {
            case 28: row[x * 4 + 3] = 255; break;
            case 86: row[x * 2 + 1] |= 0x80; break;
            case 115: row[x * 2 + 1] |= 0xF0; break;
            default: return;
        }
    }
}

void swizzleRow(uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, row + x * 4, 4);
        pixel = (pixel & 0xC00FFC00u) | (pixel & 0x3FFu) << 20 | (pixel >> 20 & 0x3FFu);
        std::memcpy(row + x * 4, &pixel, 4);
    }
}

// --- premultiplying ---------------------------------------------------------------------

float halfToFloat(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    const int exponent = (h >> 10) & 0x1F;
    const uint32_t mantissa = h & 0x3FF;
    float value;
    if (exponent == 0) {
        value = std::ldexp(float(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa != 0 ? NAN : INFINITY;
    } else {
        value = std::ldexp(float(mantissa | 0x400), exponent - 25);
    }
    return sign != 0 ? -value : value;
}

uint16_t floatToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    if (std::isnan(f)) {
        return uint16_t(sign | 0x7E00);
    }
    const float magnitude = std::fabs(f);
    if (magnitude >= 65520.0f) {
        return uint16_t(sign | 0x7C00);
    }
    if (magnitude < std::ldexp(1.0f, -14)) {
        return uint16_t(sign | uint16_t(std::lround(magnitude * std::ldexp(1.0f, 24))));
    }
    int exponent;
    const float fraction = std::frexp(magnitude, &exponent);   // magnitude = fraction * 2^exponent
    uint32_t mantissa = uint32_t(std::lround((fraction * 2.0f - 1.0f) * 1024.0f));
    int biased = exponent - 1 + 15;
    if (mantissa == 1024) {
        mantissa = 0;
        ++biased;
    }
    return uint16_t(sign | uint16_t(biased << 10) | uint16_t(mantissa));
}

// Unsigned normalised channel of max value: truncate(c / max x a / amax x max).
uint32_t scaleUnorm(uint32_t c, uint32_t a, uint32_t alphaMax) {
    return uint32_t(uint64_t(c) * a / alphaMax);
}

int32_t scaleSnorm(int32_t c, int32_t a, int32_t max) {
    const double alpha = std::clamp(double(a) / max, -1.0, 1.0);
    const double channel = std::clamp(double(c) / max, -1.0, 1.0);
    return int32_t(std::trunc(channel * alpha * max));
}

template <class T>
T load(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <class T>
void store(uint8_t* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

void premultiplyPixel(uint32_t format, uint8_t* p) {
    switch (format) {
        case 2: {   // R32G32B32A32_FLOAT
            const float a = load<float>(p + 12);
            for (int c = 0; c < 3; ++c) {
                store<float>(p + c * 4, load<float>(p + c * 4) * a);
            }
            break;
        }
        case 10: {  // R16G16B16A16_FLOAT
            const float a = halfToFloat(load<uint16_t>(p + 6));
            for (int c = 0; c < 3; ++c) {
                store<uint16_t>(p + c * 2, floatToHalf(halfToFloat(load<uint16_t>(p + c * 2)) * a));
            }
            break;
        }
        case 11: {  // R16G16B16A16_UNORM
            const uint32_t a = load<uint16_t>(p + 6);
            for (int c = 0; c < 3; ++c) {
                store<uint16_t>(p + c * 2, uint16_t(scaleUnorm(load<uint16_t>(p + c * 2), a, 65535)));
            }
            break;
        }
        case 13: {  // R16G16B16A16_SNORM
            const int32_t a = load<int16_t>(p + 6);
            for (int c = 0; c < 3; ++c) {
                store<int16_t>(p + c * 2, int16_t(scaleSnorm(load<int16_t>(p + c * 2), a, 32767)));
            }
            break;
        }
        case 24: {  // R10G10B10A2_UNORM
            const uint32_t pixel = load<uint32_t>(p);
            const uint32_t a = pixel >> 30;
            uint32_t result = pixel & 0xC0000000u;
            for (int c = 0; c < 3; ++c) {
                result |= scaleUnorm((pixel >> (10 * c)) & 0x3FF, a, 3) << (10 * c);
            }
            store<uint32_t>(p, result);
            break;
        }
        case 28:    // R8G8B8A8_UNORM, _SRGB
        case 29:
        case 87:    // B8G8R8A8_UNORM, _SRGB: alpha is byte 3 as well
        case 91:
            for (int c = 0; c < 3; ++c) {
                p[c] = uint8_t(scaleUnorm(p[c], p[3], 255));
            }
            break;
        case 31:    // R8G8B8A8_SNORM
            for (int c = 0; c < 3; ++c) {
                p[c] = uint8_t(int8_t(scaleSnorm(int8_t(p[c]), int8_t(p[3]), 127)));
            }
            break;
        case 86: {  // B5G5R5A1_UNORM
            const uint16_t pixel = load<uint16_t>(p);
            if ((pixel & 0x8000) == 0) {
                store<uint16_t>(p, 0);
            }
            break;
        }
        case 115: { // B4G4R4A4_UNORM
            const uint16_t pixel = load<uint16_t>(p);
            const uint32_t a = pixel >> 12;
            uint16_t result = uint16_t(pixel & 0xF000);
            for (int c = 0; c < 3; ++c) {
                result = uint16_t(result | scaleUnorm((pixel >> (4 * c)) & 0xF, a, 15) << (4 * c));
            }
            store<uint16_t>(p, result);
            break;
        }
        default:    // A8_UNORM has no colour to scale
            break;
    }
}

// The formats premultiplying serves: uncompressed, with alpha, normalised or float
// channels. Integer formats are left alone: scaling their values would corrupt them.
bool premultipliable(uint32_t format) {
    switch (format) {
        case 2: case 10: case 11: case 13: case 24: case 28: case 29: case 31:
        case 65: case 86: case 87: case 91: case 115:
            return true;
        default:
            return false;
    }
}

}  // namespace

DDSImageStore::~DDSImageStore() {
    Release();
}

void DDSImageStore::Release() {
    delete[] subImages_;
    std::free(pixels_);
    subImages_ = nullptr;
    pixels_ = nullptr;
    count_ = 0;
    size_ = 0;
    description_ = {};
}

bool DDSImageStore::BlockCompressed(uint32_t format) {
    return (format >= 70 && format <= 84) || (format >= 94 && format <= 99);
}

uint32_t DDSImageStore::BitsPerPixel(uint32_t format) {
    if (format >= 1 && format <= 4) return 128;
    if (format >= 5 && format <= 8) return 96;
    if (format >= 9 && format <= 22) return 64;
    if ((format >= 23 && format <= 47) || (format >= 67 && format <= 69) || (format >= 87 && format <= 93)) return 32;
    if ((format >= 48 && format <= 59) || format == 85 || format == 86 || format == 115) return 16;
    if (format >= 60 && format <= 65) return 8;
    if (format == 66) return 1;
    return 0;
}

void DDSImageStore::Pitch(uint32_t format, uint32_t width, uint32_t height, uint32_t bits, uint32_t& rowPitch,
                          uint32_t& slicePitch) {
    if (BlockCompressed(format)) {
        const bool small = (format >= 70 && format <= 72) || (format >= 79 && format <= 81);
        rowPitch = std::max(1u, (width + 3) / 4) * (small ? 8 : 16);
        slicePitch = rowPitch * std::max(1u, (height + 3) / 4);
        return;
    }
    if (format == 68 || format == 69) {
        rowPitch = (width + 1) / 2 * 4;
        slicePitch = rowPitch * height;
        return;
    }
    const uint64_t b = bits != 0 ? bits : BitsPerPixel(format);
    rowPitch = uint32_t((uint64_t(width) * b + 7) / 8);
    slicePitch = rowPitch * height;
}

bool DDSImageStore::Read(const void* data, size_t size, std::string& fault) {
    Release();
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < 128) {
        fault = "shorter than a DDS header (128 bytes)";
        return false;
    }
    if (read32(bytes, 0) != fourCC('D', 'D', 'S', ' ')) {
        fault = "no DDS magic";
        return false;
    }
    if (read32(bytes, 4) != 124 || read32(bytes, 76) != 32) {
        fault = "header size is not 124 or pixel-format size is not 32";
        return false;
    }
    const uint32_t flags = read32(bytes, 8);
    const uint32_t height = read32(bytes, 12);
    const uint32_t width = read32(bytes, 16);
    const uint32_t depth = read32(bytes, 24);
    const uint32_t mipCount = read32(bytes, 28);
    const uint32_t formatFlags = read32(bytes, 80);
    const uint32_t caps2 = read32(bytes, 112);
    constexpr uint32_t HeightValid = 0x2;
    constexpr uint32_t DepthValid = 0x800000;

    DDSDescription d;
    d.mipLevels = mipCount != 0 ? mipCount : 1;
    size_t offset = 128;
    Conversion conversion = Conversion::None;
    if ((formatFlags & FourCCFlag) != 0 && read32(bytes, 84) == fourCC('D', 'X', '1', '0')) {
        if (size < 148) {
            fault = "shorter than its DX10 header extension";
            return false;
        }
        d.format = read32(bytes, 128);
        const uint32_t dimension = read32(bytes, 132);
        const uint32_t misc = read32(bytes, 136);
        d.arraySize = read32(bytes, 140);
        d.alphaMode = read32(bytes, 144);
        d.miscFlags = misc & ~CubeMapFlag;
        if (d.arraySize == 0) {
            fault = "array size 0";
            return false;
        }
        if (d.format < 1 || d.format > 115) {
            fault = "DXGI format " + std::to_string(d.format) + " refused";
            return false;
        }
        d.dimension = dimension;
        switch (dimension) {
            case 2:
                if ((flags & HeightValid) != 0 && height != 1) {
                    fault = "one-dimensional texture with a height";
                    return false;
                }
                d.width = width;
                d.height = d.depth = 1;
                break;
            case 3:
                d.width = width;
                d.height = height;
                d.depth = 1;
                if ((misc & CubeMapFlag) != 0) {
                    d.miscFlags |= CubeMapFlag;
                    if (d.arraySize > UINT32_MAX / 6) {
                        fault = "array size too large";
                        return false;
                    }
                    d.arraySize *= 6;
                }
                break;
            case 4:
                if ((flags & DepthValid) == 0 || d.arraySize > 1) {
                    fault = "volume texture without a depth or with an array";
                    return false;
                }
                d.width = width;
                d.height = height;
                d.depth = depth;
                break;
            default:
                fault = "resource dimension " + std::to_string(dimension) + " refused";
                return false;
        }
        offset = 148;
    } else {
        d.arraySize = 1;
        d.width = width;
        d.height = height;
        if ((flags & DepthValid) != 0) {
            d.dimension = 4;
            d.depth = depth;
        } else {
            d.dimension = 3;
            d.depth = 1;
            if ((caps2 & 0x200) != 0) {
                if ((caps2 & 0xFE00) != 0xFE00) {
                    fault = "cube map without all six faces";
                    return false;
                }
                d.miscFlags |= CubeMapFlag;
                d.arraySize = 6;
            }
        }
        const LegacyRow* row = matchLegacy(bytes);
        if (row == nullptr) {
            fault = "pixel format not supported";
            return false;
        }
        d.format = row->format;
        conversion = row->conversion;
        if (conversion == Conversion::Premultiplied) {
            d.alphaMode = AlphaPremultiplied;
        }
    }
    const uint8_t* palette = nullptr;
    if (conversion == Conversion::ExpandPalette || conversion == Conversion::ExpandPaletteAlpha) {
        if (size < offset + 1024) {
            fault = "palette missing";
            return false;
        }
        palette = bytes + offset;
        offset += 1024;
    }

    if (offset >= size) {
        fault = "no pixel data";
        return false;
    }
    description_ = d;
    if (!layout_(sourceBits(conversion), size - offset, fault)) {
        Release();
        return false;
    }

    // Copy the file's sub-images, laid out with the file's own pitches.
    const uint8_t* source = bytes + offset;
    const size_t available = size - offset;
    size_t consumed = 0;
    const uint32_t bits = sourceBits(conversion);
    const bool compressed = BlockCompressed(description_.format);
    for (uint32_t i = 0; i < count_; ++i) {
        DDSSubImage& target = subImages_[i];
        uint32_t rowPitch = 0, slicePitch = 0;
        Pitch(description_.format, target.width, target.height, bits, rowPitch, slicePitch);
        if (slicePitch > available - consumed) {
            fault = "pixel data runs past the end of the file";
            Release();
            return false;
        }
        const uint8_t* from = source + consumed;
        consumed += slicePitch;
        if (compressed) {
            std::memcpy(target.pixels, from, std::min(slicePitch, target.slicePitch));
            continue;
        }
        for (uint32_t y = 0; y < target.height; ++y) {
            const uint8_t* sourceRow = from + size_t(y) * rowPitch;
            uint8_t* targetRow = target.pixels + size_t(y) * target.rowPitch;
            if (bits != 0) {
                if (!expandRow(conversion, sourceRow, rowPitch, targetRow, target.rowPitch, target.width, palette)) {
                    fault = "pixel conversion does not fit the rows";
                    Release();
                    return false;
                }
                continue;
            }
            std::memcpy(targetRow, sourceRow, std::min(rowPitch, target.rowPitch));
            if (conversion == Conversion::OpaqueAlpha) {
                opaqueRow(description_.format, targetRow, target.width);
            } else if (conversion == Conversion::Swizzle) {
                swizzleRow(targetRow, target.width);
            }
        }
    }
    return true;
}

bool DDSImageStore::layout_(uint32_t fileBits, size_t available, std::string& fault) {
    const DDSDescription& d = description_;
    const bool formatOk = (d.format >= 1 && d.format <= 99) || d.format == 115;
    bool sizesOk = false;
    switch (d.dimension) {
        case 2: sizesOk = d.width > 0 && d.height == 1 && d.depth == 1 && d.arraySize > 0; break;
        case 3:
            sizesOk = d.width > 0 && d.height > 0 && d.depth == 1 && d.arraySize > 0 &&
                      ((d.miscFlags & CubeMapFlag) == 0 || d.arraySize % 6 == 0);
            break;
        case 4: sizesOk = d.width > 0 && d.height > 0 && d.depth > 0 && d.arraySize == 1; break;
        default: break;
    }
    if (!formatOk || !sizesOk) {
        fault = formatOk ? "texture sizes refused" : "DXGI format " + std::to_string(d.format) + " refused";
        return false;
    }
    uint32_t largest = std::max({d.width, d.height, d.depth});
    uint32_t fullChain = 1;
    while (largest > 1) {
        largest >>= 1;
        ++fullChain;
    }
    if (d.mipLevels > fullChain) {
        fault = std::to_string(d.mipLevels) + " mip levels exceed the full chain of " + std::to_string(fullChain);
        return false;
    }
    // No texture side is larger, and the pitches below are 32-bit: a side of 2^30 would wrap a
    // row's pitch to a few bytes and let the pixel walks run past the buffer.
    if (std::max({d.width, d.height, d.depth}) > MaxSide) {
        fault = "a side of " + std::to_string(std::max({d.width, d.height, d.depth})) + " texels exceeds " +
                std::to_string(MaxSide);
        return false;
    }
    for (const uint32_t bits : {fileBits, 0u}) {   // as the file holds it, and as the store does
        uint32_t rowPitch = 0;
        uint32_t slicePitch = 0;
        Pitch(d.format, d.width, d.height, bits, rowPitch, slicePitch);
        const uint64_t rows = BlockCompressed(d.format) ? std::max(1u, (d.height + 3) / 4) : d.height;
        if (uint64_t(rowPitch) * rows > 0xFFFFFFFFu) {
            fault = "one image of " + std::to_string(d.width) + " x " + std::to_string(d.height) +
                    " texels is larger than 4 GiB";
            return false;
        }
    }
    // Count and size everything first, in 64 bits, before any allocation.
    uint64_t count = 0;
    uint64_t total = 0;
    uint64_t fileTotal = 0;
    const uint32_t layers = d.dimension == 4 ? 1 : d.arraySize;
    for (uint32_t mip = 0; mip < d.mipLevels; ++mip) {
        const uint32_t w = std::max(1u, d.width >> mip);
        const uint32_t h = std::max(1u, d.height >> mip);
        const uint32_t slices = d.dimension == 4 ? std::max(1u, d.depth >> mip) : 1;
        uint32_t rowPitch = 0, slicePitch = 0;
        Pitch(d.format, w, h, 0, rowPitch, slicePitch);
        const uint64_t slice64 = uint64_t(rowPitch) * (BlockCompressed(d.format) ? std::max(1u, (h + 3) / 4) : h);
        if (slice64 == 0 || slice64 > MaxPixelBytes) {
            fault = "sub-image size refused";
            return false;
        }
        uint32_t fileRow = 0, fileSlice = 0;
        Pitch(d.format, w, h, fileBits, fileRow, fileSlice);
        count += uint64_t(slices) * layers;
        total += slice64 * slices * layers;
        fileTotal += uint64_t(fileSlice) * slices * layers;
        if (total > MaxPixelBytes || count > (1u << 24)) {
            fault = "pixel data too large";
            return false;
        }
    }
    // Nothing is allocated for pixels the file does not hold.
    if (fileTotal > available) {
        fault = "pixel data runs past the end of the file";
        return false;
    }
    count_ = uint32_t(count);
    size_ = uint32_t(total);
    subImages_ = new DDSSubImage[count_];
    pixels_ = static_cast<uint8_t*>(std::aligned_alloc(16, (size_ + 15) / 16 * 16));
    if (pixels_ == nullptr) {
        fault = "out of memory";
        return false;
    }
    uint8_t* cursor = pixels_;
    uint32_t index = 0;
    auto add = [&](uint32_t mip) {
        DDSSubImage& s = subImages_[index++];
        s.width = std::max(1u, d.width >> mip);
        s.height = std::max(1u, d.height >> mip);
        s.format = d.format;
        Pitch(d.format, s.width, s.height, 0, s.rowPitch, s.slicePitch);
        s.pixels = cursor;
        cursor += s.slicePitch;
    };
    if (d.dimension == 4) {
        for (uint32_t mip = 0; mip < d.mipLevels; ++mip) {
            for (uint32_t z = 0; z < std::max(1u, d.depth >> mip); ++z) {
                add(mip);
            }
        }
    } else {
        for (uint32_t layer = 0; layer < d.arraySize; ++layer) {
            for (uint32_t mip = 0; mip < d.mipLevels; ++mip) {
                add(mip);
            }
        }
    }
    return true;
}

bool DDSImageStore::Premultiply() {
    if (count_ == 0 || !premultipliable(description_.format) ||
        (description_.alphaMode & 7) == AlphaPremultiplied) {
        return false;
    }
    const uint32_t bytes = BitsPerPixel(description_.format) / 8;
    for (uint32_t i = 0; i < count_; ++i) {
        const DDSSubImage& s = subImages_[i];
        for (uint32_t y = 0; y < s.height; ++y) {
            uint8_t* row = s.pixels + size_t(y) * s.rowPitch;
            for (uint32_t x = 0; x < s.width; ++x) {
                premultiplyPixel(description_.format, row + size_t(x) * bytes);
            }
        }
    }
    description_.alphaMode = AlphaPremultiplied;
    return true;
}

}  // namespace Talvek
