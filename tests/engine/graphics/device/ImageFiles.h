// Encodes small pictures with FreeImage for the image tests: pixels given top row first as
// R, G, B (and A) bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <FreeImage.h>

#include "engine/foundation/data/DataLocation.h"

namespace Talvek::Test {

inline std::vector<uint8_t> EncodePng(unsigned width, unsigned height, unsigned bitsPerPixel,
                                      const std::vector<uint8_t>& topFirst) {
    FIBITMAP* bitmap = FreeImage_Allocate(int(width), int(height), int(bitsPerPixel));
    const unsigned channels = bitsPerPixel / 8;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, int(height - 1 - y));
        for (unsigned x = 0; x < width; ++x) {
            const uint8_t* source = &topFirst[(y * width + x) * channels];
            row[x * channels + FI_RGBA_RED] = source[0];
            row[x * channels + FI_RGBA_GREEN] = source[1];
            row[x * channels + FI_RGBA_BLUE] = source[2];
            if (channels == 4) {
                row[x * channels + FI_RGBA_ALPHA] = source[3];
            }
        }
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    std::vector<uint8_t> bytes(data, data + size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return bytes;
}

// A location owning a copy of the bytes under a file name.
inline DataLocation FileLocation(const std::string& name, const std::vector<uint8_t>& bytes) {
    char* memory = new char[bytes.size()];
    std::memcpy(memory, bytes.data(), bytes.size());
    return DataLocation(memory, unsigned(bytes.size()), name, true);
}

}  // namespace Talvek::Test
