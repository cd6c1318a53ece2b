// Mutates generated DDS and PNG files for a bounded number of rounds and feeds them to the
// DDS reader and the image loader entry. Any crash, overread or leak fails the run (the
// sanitizer build checks memory); every result is accepted as long as the reader says so
// cleanly and what it accepted is self-consistent.
#include <gtest/gtest.h>

#include "engine/graphics/device/DDSImageStore.h"
#include "engine/graphics/device/Image.h"
#include "tests/engine/graphics/device/DDSFiles.h"
#include "tests/engine/graphics/device/ImageFiles.h"

namespace Talvek::Test {
namespace {

// The engine's linear congruential generator, seeded per run so failures repeat.
struct Generator {
    uint32_t state;
    uint32_t Next() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    }
    uint32_t Below(uint32_t bound) { return bound == 0 ? 0 : (Next() << 15 | Next()) % bound; }
};

std::vector<std::vector<uint8_t>> ddsSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    DDSFile rgba = DDSFile::Rgba(4, 4, std::vector<uint8_t>(4 * 4 * 4 + 2 * 2 * 4 + 4, 0x80));
    rgba.mips = 3;
    seeds.push_back(rgba.Bytes());
    DDSFile dxt5 = DDSFile::Compressed(FourCC('D', 'X', 'T', '5'), 8, 8, std::vector<uint8_t>(4 * 16 + 16, 0x11));
    dxt5.mips = 2;
    seeds.push_back(dxt5.Bytes());
    DDSFile cube = DDSFile::Rgba(2, 2, std::vector<uint8_t>(6 * 16, 0x40));
    cube.caps2 = 0x200 | 0xFE00;
    seeds.push_back(cube.Bytes());
    DDSFile palette = DDSFile::Rgba(4, 2, std::vector<uint8_t>(8, 3));
    palette.formatFlags = 0x20;
    palette.bits = 8;
    palette.palette.assign(1024, 0x77);
    seeds.push_back(palette.Bytes());
    DDSFile volume = DDSFile::Dx10(10, 2, 2, std::vector<uint8_t>(2 * 2 * 2 * 8 + 8, 0x3C));
    volume.dimension = 4;
    volume.flags |= 0x800000;
    volume.depth = 2;
    volume.mips = 2;
    seeds.push_back(volume.Bytes());
    DDSFile expand = DDSFile::Rgba(3, 3, std::vector<uint8_t>(27, 0x9A));
    expand.formatFlags = 0x40;
    expand.bits = 24;
    expand.masks[0] = 0xff0000;
    expand.masks[2] = 0xff;
    expand.masks[3] = 0;
    seeds.push_back(expand.Bytes());
    return seeds;
}

// Flips bytes, writes header-sized numbers at random offsets, or cuts the file.
std::vector<uint8_t> mutate(std::vector<uint8_t> bytes, Generator& random) {
    const unsigned edits = 1 + random.Below(4);
    for (unsigned i = 0; i < edits && !bytes.empty(); ++i) {
        const size_t at = random.Below(uint32_t(bytes.size()));
        switch (random.Below(4)) {
            case 0:
                bytes[at] ^= uint8_t(1u << random.Below(8));
                break;
            case 1:
                bytes[at] = uint8_t(random.Next());
                break;
            case 2: {
                static const uint32_t interesting[] = {0, 1, 2, 6, 0xFFFFFFFFu, 0x80000000u, 65536, 7, 0xFE00, 0x800000};
                const uint32_t value = interesting[random.Below(10)];
                const size_t word = (at & ~size_t(3)) % (bytes.size() >= 4 ? bytes.size() - 3 : 1);
                if (bytes.size() >= 4) {
                    std::memcpy(&bytes[word], &value, 4);
                }
                break;
            }
            default:
                bytes.resize(at);
                break;
        }
    }
    return bytes;
}

TEST(ImageFuzzTest, DdsReaderSurvivesMutatedFiles) {
    Generator random{12345};
    const auto seeds = ddsSeeds();
    for (int round = 0; round < 6000; ++round) {
        const std::vector<uint8_t> bytes = mutate(seeds[round % seeds.size()], random);
        DDSImageStore store;
        std::string fault;
        if (!store.Read(bytes.data(), bytes.size(), fault)) {
            ASSERT_EQ(store.SubImageCount(), 0u);
            continue;
        }
        // Every accepted sub-image lies inside the store's one pixel buffer.
        uint64_t total = 0;
        for (uint32_t i = 0; i < store.SubImageCount(); ++i) {
            total += store.SubImage(i).slicePitch;
        }
        ASSERT_LE(total, store.PixelBytes()) << "round " << round;
        store.Premultiply();
    }
}

TEST(ImageFuzzTest, ImageLoaderEntrySurvivesMutatedFiles) {
    Generator random{777};
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = uint8_t(i * 13);
    }
    const std::vector<uint8_t> png = EncodePng(8, 8, 24, rgb);
    const auto dds = ddsSeeds();
    for (int round = 0; round < 300; ++round) {
        const bool usePng = round % 2 == 0;
        const std::vector<uint8_t> bytes = mutate(usePng ? png : dds[round % dds.size()], random);
        if (bytes.empty()) {
            continue;
        }
        Image image;
        if (image.Init(FileLocation(usePng ? "Textures/Fuzz.png" : "Textures/Fuzz.dds", bytes), true)) {
            unsigned char* pixels = nullptr;
            image.CreatePixels(pixels);
            image.DestroyPixels(pixels);
        }
        image.Deinit();
    }
}

}  // namespace
}  // namespace Talvek::Test
