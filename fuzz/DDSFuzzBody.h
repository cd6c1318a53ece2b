// What the DDS fuzz target does with one input: the checked read of a DDS file into a store,
// then a read of every byte of every sub-image it describes and the premultiply pass, so a
// size the reader let through outside its buffer shows as a sanitizer report. Shared by the
// libFuzzer target and the test that replays the kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/graphics/device/DDSImageStore.h"

namespace Talvek::Fuzz {

inline void FuzzDDS(const uint8_t* data, size_t size) {
    DDSImageStore store;
    std::string fault;
    if (!store.Read(data, size, fault)) {
        return;
    }
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < store.SubImageCount(); ++i) {
        const DDSSubImage& image = store.SubImage(i);
        for (uint32_t b = 0; b < image.slicePitch; ++b) {
            sum = sum + image.pixels[b];
        }
    }
    static_cast<void>(store.Premultiply());
}

}  // namespace Talvek::Fuzz
