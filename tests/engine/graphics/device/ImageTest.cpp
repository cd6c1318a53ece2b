#include <gtest/gtest.h>

#include "engine/graphics/device/FIImage.h"
#include "engine/graphics/device/Image.h"
#include "tests/engine/graphics/device/DDSFiles.h"
#include "tests/engine/graphics/device/ImageFiles.h"

namespace Talvek::Test {
namespace {

TEST(ImageTest, LastThreeLettersChooseTheDdsReader) {
    for (const char* name : {"a.dds", "A.DDS", "x.Dds", "dds"}) {
        EXPECT_TRUE(Image::NamesDDS(name)) << name;
    }
    for (const char* name : {"a.dd", "a.ddss", "ds", ""}) {
        EXPECT_FALSE(Image::NamesDDS(name)) << name;
    }
}

TEST(ImageTest, Png24BitBecomes32BitOpaqueWithTheTopRowFirst) {
    // Top row red, green; bottom row blue, white.
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    Image image;
    ASSERT_TRUE(image.Init(FileLocation("Textures/Square.png", EncodePng(2, 2, 24, rgb)), false));
    EXPECT_EQ(image.ImageType(), Image::FreeImage);
    EXPECT_EQ(image.Width(), 2u);
    EXPECT_EQ(image.Height(), 2u);
    unsigned char* pixels = nullptr;
    image.CreatePixels(pixels);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    image.DestroyPixels(pixels);
    EXPECT_EQ(pixels, nullptr);
    image.Deinit();
    EXPECT_EQ(image.Loader(), nullptr);
}

TEST(ImageTest, PremultiplyScalesColourByAlpha) {
    Image image;
    ASSERT_TRUE(image.Init(FileLocation("Textures/Half.png", EncodePng(1, 1, 32, {200, 100, 50, 128})), true));
    unsigned char* pixels = nullptr;
    image.CreatePixels(pixels);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 4), (std::vector<uint8_t>{100, 50, 25, 128}));
    image.DestroyPixels(pixels);
    image.Deinit();
}

TEST(ImageTest, UnknownBytesAndRefusedDdsLeaveNoLoader) {
    Image image;
    EXPECT_FALSE(image.Init(FileLocation("Textures/Noise.bin", std::vector<uint8_t>(64, 0x5A)), false));
    EXPECT_EQ(image.Loader(), nullptr);
    EXPECT_FALSE(image.Init(FileLocation("Textures/Short.dds", std::vector<uint8_t>(127, 0)), false));
    EXPECT_EQ(image.Loader(), nullptr);
    image.Deinit();
}

TEST(ImageTest, ResizeResamplesPicturesAndNotDdsFiles) {
    Image picture;
    ASSERT_TRUE(picture.Init(FileLocation("Textures/Grey.png", EncodePng(4, 4, 24, std::vector<uint8_t>(48, 90))), false));
    Image half = picture.ResizeNew(Vector2(2, 2));
    ASSERT_NE(half.Loader(), nullptr);
    EXPECT_EQ(half.Width(), 2u);
    unsigned char* pixels = nullptr;
    half.CreatePixels(pixels);
    EXPECT_NEAR(pixels[0], 90, 1);
    EXPECT_EQ(pixels[3], 255);
    half.DestroyPixels(pixels);
    half.Deinit();
    picture.Deinit();

    Image dds;
    ASSERT_TRUE(dds.Init(FileLocation("Textures/Tiny.DDS", DDSFile::Rgba(1, 1, {1, 2, 3, 4}).Bytes()), true));
    EXPECT_EQ(dds.ImageType(), Image::DDS);
    EXPECT_EQ(dds.ResizeNew(Vector2(1, 1)).Loader(), nullptr);
    dds.Deinit();
}

}  // namespace
}  // namespace Talvek::Test
