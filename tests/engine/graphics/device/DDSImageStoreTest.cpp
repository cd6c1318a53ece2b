#include <string>

#include <gtest/gtest.h>

#include "engine/graphics/device/DDSImageStore.h"
#include "tests/engine/graphics/device/DDSFiles.h"

namespace Talvek::Test {
namespace {

bool read(const DDSFile& file, DDSImageStore& store, std::string* fault = nullptr) {
    const std::vector<uint8_t> bytes = file.Bytes();
    std::string message;
    const bool ok = store.Read(bytes.data(), bytes.size(), message);
    if (fault != nullptr) {
        *fault = message;
    }
    return ok;
}

std::vector<uint8_t> pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r, g, b, a};
}

TEST(DDSImageStoreTest, RefusesBrokenFilesAndLeavesTheStoreEmpty) {
    struct Case {
        const char* what;
        DDSFile file;
        size_t cut;   // bytes cut from the end
    };
    DDSFile badMagic = DDSFile::Rgba(1, 1, pixel(1, 2, 3, 4));
    DDSFile smallHeader = badMagic;
    smallHeader.headerSize = 120;
    DDSFile fiveFaces = DDSFile::Rgba(1, 1, std::vector<uint8_t>(24, 0));
    fiveFaces.caps2 = 0x200 | 0x7C00;   // all but the last face
    DDSFile tooManyMips = DDSFile::Rgba(256, 256, std::vector<uint8_t>(400000, 0));
    tooManyMips.mips = 10;
    DDSFile volumeArray = DDSFile::Dx10(28, 2, 2, std::vector<uint8_t>(64, 0));
    volumeArray.dimension = 4;
    volumeArray.flags |= 0x800000;
    volumeArray.depth = 2;
    volumeArray.arraySize = 2;
    DDSFile noArray = DDSFile::Dx10(28, 1, 1, pixel(1, 2, 3, 4));
    noArray.arraySize = 0;
    DDSFile videoFormat = DDSFile::Dx10(107, 2, 2, std::vector<uint8_t>(64, 0));
    DDSFile unknownLegacy = DDSFile::Rgba(1, 1, pixel(1, 2, 3, 4));
    unknownLegacy.masks[0] = 0x7;
    DDSFile shortPixels = DDSFile::Rgba(4, 4, std::vector<uint8_t>(60, 0));
    DDSFile noPixels = DDSFile::Rgba(1, 1, {});
    DDSFile shortPalette = DDSFile::Rgba(1, 1, {0});
    shortPalette.formatFlags = 0x20;
    shortPalette.bits = 8;

    const Case cases[] = {
        {"127 bytes", DDSFile::Rgba(1, 1, {}), 1},
        {"bad magic", badMagic, 0},
        {"header size 120", smallHeader, 0},
        {"five-face cube", fiveFaces, 0},
        {"10 levels for 256x256", tooManyMips, 0},
        {"volume with an array", volumeArray, 0},
        {"array size 0", noArray, 0},
        {"video format", videoFormat, 0},
        {"unknown legacy format", unknownLegacy, 0},
        {"pixels run past the end", shortPixels, 0},
        {"no pixel data", noPixels, 0},
        {"palette cut short", shortPalette, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.file.Bytes();
        if (std::string(c.what) == "bad magic") {
            bytes[3] = 'X';
        }
        bytes.resize(bytes.size() - c.cut);
        DDSImageStore store;
        std::string fault;
        EXPECT_FALSE(store.Read(bytes.data(), bytes.size(), fault)) << c.what;
        EXPECT_FALSE(fault.empty()) << c.what;
        EXPECT_EQ(store.SubImageCount(), 0u) << c.what;
        EXPECT_EQ(store.Description().format, 0u) << c.what;
    }
}

TEST(DDSImageStoreTest, MipCountZeroReadsOneLevelAndDxt1PitchesFollowTheBlocks) {
    DDSImageStore store;
    ASSERT_TRUE(read(DDSFile::Rgba(2, 2, std::vector<uint8_t>(16, 7)), store));
    EXPECT_EQ(store.Description().mipLevels, 1u);
    EXPECT_EQ(store.SubImageCount(), 1u);

    // 256x256 with 9 levels: 43,704 bytes of blocks.
    DDSFile dxt1 = DDSFile::Compressed(FourCC('D', 'X', 'T', '1'), 256, 256, std::vector<uint8_t>(43704, 0));
    dxt1.mips = 9;
    ASSERT_TRUE(read(dxt1, store));
    EXPECT_EQ(store.Description().format, 71u);
    const uint32_t pitches[] = {512, 256, 128, 64, 32, 16, 8, 8, 8};
    ASSERT_EQ(store.SubImageCount(), 9u);
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(store.SubImage(i).rowPitch, pitches[i]) << "level " << i;
    }
    EXPECT_EQ(store.SubImage(8).slicePitch, 8u);
}

TEST(DDSImageStoreTest, CubeMapsAndCubeArraysCountSixLayersPerCube) {
    DDSFile cube = DDSFile::Rgba(1, 1, std::vector<uint8_t>(24, 0));
    cube.caps2 = 0x200 | 0xFE00;
    DDSImageStore store;
    ASSERT_TRUE(read(cube, store));
    EXPECT_TRUE(store.CubeMap());
    EXPECT_EQ(store.Description().arraySize, 6u);
    EXPECT_EQ(store.SubImageCount(), 6u);

    DDSFile cubes = DDSFile::Dx10(28, 1, 1, std::vector<uint8_t>(48, 0));
    cubes.misc = 0x4;
    cubes.arraySize = 2;
    ASSERT_TRUE(read(cubes, store));
    EXPECT_TRUE(store.CubeMap());
    EXPECT_EQ(store.Description().arraySize, 12u);
}

TEST(DDSImageStoreTest, LegacyConversionsExpandToTheirFormats) {
    struct Case {
        const char* what;
        uint32_t formatFlags, bits;
        uint32_t masks[4];
        std::vector<uint8_t> source;
        uint32_t format;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // B, G, R bytes become R, G, B, 255.
        {"8:8:8", 0x40, 24, {0xff0000, 0xff00, 0xff, 0}, {10, 20, 30}, 28, {30, 20, 10, 255}},
        // Red 7 (all ones) widens to 255, green 2 to 73, blue 1 to 85; alpha the high byte.
        {"A8R3G3B2", 0x40, 16, {0xe0, 0x1c, 0x3, 0xff00}, {0xE9, 0x80}, 28, {255, 73, 85, 0x80}},
        // The same channels as a 5:6:5 pixel: red 31, green 18, blue 10.
        {"R3G3B2", 0x40, 8, {0xe0, 0x1c, 0x3, 0}, {0xE9}, 85, {0x4A, 0xFA}},
        // Luminance 0x5 in red, green and blue, alpha 0xC.
        {"A4L4", 0x20000, 8, {0xf, 0, 0, 0xf0}, {0xC5}, 115, {0x55, 0xC5}},
        // Opaque alpha sets the top bit of 5:5:5:1.
        {"X1R5G5B5", 0x40, 16, {0x7c00, 0x3e0, 0x1f, 0}, {0x34, 0x12}, 86, {0x34, 0x92}},
        // Red in the low ten bits moves to the high ten bits.
        {"A2B10G10R10", 0x40, 32, {0x3ff, 0xffc00, 0x3ff00000, 0xc0000000}, {0x01, 0x00, 0x00, 0xC0}, 24,
         {0x00, 0x00, 0x10, 0xC0}},
    };
    for (const Case& c : cases) {
        DDSFile file = DDSFile::Rgba(1, 1, c.source);
        file.formatFlags = c.formatFlags;
        file.bits = c.bits;
        std::memcpy(file.masks, c.masks, sizeof file.masks);
        DDSImageStore store;
        std::string fault;
        ASSERT_TRUE(read(file, store, &fault)) << c.what << ": " << fault;
        EXPECT_EQ(store.Description().format, c.format) << c.what;
        const DDSSubImage& image = store.SubImage(0);
        EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + c.expected.size()), c.expected) << c.what;
    }
}

TEST(DDSImageStoreTest, PaletteFilesExpandThroughTheirPalette) {
    DDSFile file = DDSFile::Rgba(2, 1, {1, 0});
    file.formatFlags = 0x20;
    file.bits = 8;
    file.palette.assign(1024, 0);
    const uint8_t entry[4] = {11, 22, 33, 44};
    std::memcpy(&file.palette[4], entry, 4);
    DDSImageStore store;
    ASSERT_TRUE(read(file, store));
    EXPECT_EQ(store.Description().format, 28u);
    const uint8_t* p = store.SubImage(0).pixels;
    EXPECT_EQ(std::vector<uint8_t>(p, p + 8), (std::vector<uint8_t>{11, 22, 33, 44, 0, 0, 0, 0}));

    // With alpha: index in the low byte, alpha ORed into the entry's fourth byte.
    file.bits = 16;
    file.pixels = {1, 0x80, 0, 0};
    ASSERT_TRUE(read(file, store));
    p = store.SubImage(0).pixels;
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{11, 22, 33, 44 | 0x80}));
}

TEST(DDSImageStoreTest, PremultipliesNormalisedFormatsOnly) {
    DDSImageStore store;
    ASSERT_TRUE(read(DDSFile::Rgba(1, 1, pixel(200, 100, 50, 128)), store));
    ASSERT_TRUE(store.Premultiply());
    EXPECT_EQ(std::vector<uint8_t>(store.SubImage(0).pixels, store.SubImage(0).pixels + 4),
              pixel(100, 50, 25, 128));
    EXPECT_EQ(store.Description().alphaMode, 2u);
    EXPECT_FALSE(store.Premultiply()) << "already premultiplied";

    // DXT2 is marked premultiplied and is compressed: left alone.
    ASSERT_TRUE(read(DDSFile::Compressed(FourCC('D', 'X', 'T', '2'), 4, 4, std::vector<uint8_t>(16, 0)), store));
    EXPECT_EQ(store.Description().alphaMode, 2u);
    EXPECT_FALSE(store.Premultiply());

    // Integer channels are values, not fractions: scaling them would corrupt the data.
    ASSERT_TRUE(read(DDSFile::Dx10(30, 1, 1, pixel(200, 100, 50, 128)), store));
    EXPECT_FALSE(store.Premultiply());
    EXPECT_EQ(std::vector<uint8_t>(store.SubImage(0).pixels, store.SubImage(0).pixels + 4),
              pixel(200, 100, 50, 128));

    // Half floats: (0.5, 1, 0.25) x 0.5.
    const std::vector<uint8_t> half = {0x00, 0x38, 0x00, 0x3C, 0x00, 0x34, 0x00, 0x38};
    ASSERT_TRUE(read(DDSFile::Dx10(10, 1, 1, half), store));
    ASSERT_TRUE(store.Premultiply());
    EXPECT_EQ(std::vector<uint8_t>(store.SubImage(0).pixels, store.SubImage(0).pixels + 8),
              (std::vector<uint8_t>{0x00, 0x34, 0x00, 0x38, 0x00, 0x30, 0x00, 0x38}));
}

TEST(DDSImageStoreTest, VolumesLayMipLevelsSliceBySlice) {
    DDSFile volume = DDSFile::Dx10(28, 4, 4, std::vector<uint8_t>(4 * 4 * 4 * 4 + 2 * 2 * 2 * 4 + 4, 0));
    volume.dimension = 4;
    volume.flags |= 0x800000;
    volume.depth = 4;
    volume.mips = 3;
    DDSImageStore store;
    std::string fault;
    ASSERT_TRUE(read(volume, store, &fault)) << fault;
    EXPECT_EQ(store.SubImageCount(), 4u + 2u + 1u);
    EXPECT_EQ(store.SubImage(4).width, 2u);
    EXPECT_EQ(store.SubImage(4).pixels, store.SubImage(0).pixels + 4 * 64);
    EXPECT_EQ(store.SubImage(6).width, 1u);
}

TEST(DDSImageStoreTest, PremultipliesEveryColourAndAlphaPairExactly) {
    // One row per alpha value, each colour value in turn; a width that is not a multiple of
    // four also covers the pixels left at the end of a row.
    constexpr uint32_t WIDTH = 259;
    std::vector<uint8_t> pixels;
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t x = 0; x < WIDTH; ++x) {
            const auto c = uint8_t(x);
            const std::vector<uint8_t> p = pixel(c, uint8_t(255 - c), uint8_t(c ^ a), uint8_t(a));
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
    }
    DDSImageStore store;
    ASSERT_TRUE(read(DDSFile::Rgba(WIDTH, 256, pixels), store));
    ASSERT_TRUE(store.Premultiply());
    const uint8_t* out = store.SubImage(0).pixels;
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const uint32_t a = pixels[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            wrong += out[i + c] != pixels[i + c] * a / 255;
        }
        wrong += out[i + 3] != a;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace Talvek::Test
