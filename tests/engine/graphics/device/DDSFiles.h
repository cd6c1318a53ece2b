// Builds DDS files in memory for the reader's tests: a header from a few fields, an
// optional DX10 extension, palette and pixel bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace Talvek::Test {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

struct DDSFile {
    uint32_t flags = 0x1007;            // caps, height, width, pixel format
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 0;
    uint32_t mips = 0;
    uint32_t formatFlags = 0x41;        // RGB with alpha
    uint32_t fourCC = 0;
    uint32_t bits = 32;
    uint32_t masks[4] = {0xff, 0xff00, 0xff0000, 0xff000000};
    uint32_t caps2 = 0;
    bool dx10 = false;
    uint32_t dxgiFormat = 28;
    uint32_t dimension = 3;
    uint32_t misc = 0;
    uint32_t arraySize = 1;
    uint32_t alphaMode = 0;
    uint32_t headerSize = 124;
    std::vector<uint8_t> palette;       // 1024 bytes when used
    std::vector<uint8_t> pixels;

    // A legacy file of 32-bit RGBA pixels.
    static DDSFile Rgba(uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
        DDSFile file;
        file.width = width;
        file.height = height;
        file.pixels = std::move(pixels);
        return file;
    }

    // A file with a four-character code (DXT1, DXT5, ...).
    static DDSFile Compressed(uint32_t code, uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
        DDSFile file;
        file.width = width;
        file.height = height;
        file.formatFlags = 0x4;
        file.fourCC = code;
        file.bits = 0;
        std::memset(file.masks, 0, sizeof file.masks);
        file.pixels = std::move(pixels);
        return file;
    }

    // A file with the DX10 extension.
    static DDSFile Dx10(uint32_t format, uint32_t width, uint32_t height, std::vector<uint8_t> pixels) {
        DDSFile file = Compressed(FourCC('D', 'X', '1', '0'), width, height, std::move(pixels));
        file.dx10 = true;
        file.dxgiFormat = format;
        return file;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out(dx10 ? 148 : 128, 0);
        auto put = [&](size_t offset, uint32_t value) { std::memcpy(&out[offset], &value, 4); };
        std::memcpy(out.data(), "DDS ", 4);
        put(4, headerSize);
        put(8, flags);
        put(12, height);
        put(16, width);
        put(24, depth);
        put(28, mips);
        put(76, 32);
        put(80, formatFlags);
        put(84, fourCC);
        put(88, bits);
        for (int i = 0; i < 4; ++i) {
            put(92 + 4 * i, masks[i]);
        }
        put(108, 0x1000);
        put(112, caps2);
        if (dx10) {
            put(128, dxgiFormat);
            put(132, dimension);
            put(136, misc);
            put(140, arraySize);
            put(144, alphaMode);
        }
        out.insert(out.end(), palette.begin(), palette.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

}  // namespace Talvek::Test
