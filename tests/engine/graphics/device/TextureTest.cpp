#include "tests/engine/graphics/device/GraphicsFixture.h"

#include "engine/graphics/device/Image.h"
#include "engine/graphics/device/Texture.h"
#include "tests/engine/graphics/device/DDSFiles.h"
#include "tests/engine/graphics/device/ImageFiles.h"
#include "tools/bakers/TextureBaker.h"

namespace Talvek::Test {
namespace {

// One 4x4 block of each compressed format, every texel (255, 0, 0, 255) unless told.
std::vector<uint8_t> bc1Red() {
    return {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};   // both colours 565 red, all indices 0
}

std::vector<uint8_t> bc4(uint8_t value) {
    return {value, value, 0, 0, 0, 0, 0, 0};
}

std::vector<uint8_t> bc7Red() {
    // Mode 6: red endpoints all ones, green and blue zero, alpha all ones, both p-bits set.
    std::vector<uint8_t> block(16, 0);
    auto set = [&](unsigned first, unsigned count, uint32_t value) {
        for (unsigned i = 0; i < count; ++i) {
            if ((value >> i) & 1) {
                block[(first + i) / 8] |= uint8_t(1u << ((first + i) % 8));
            }
        }
    };
    set(6, 1, 1);
    set(7, 7, 0x7F);
    set(14, 7, 0x7F);
    set(49, 7, 0x7F);
    set(56, 7, 0x7F);
    set(63, 2, 0x3);
    return block;
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TextureTest : public GraphicsFixture {
protected:
    // Loads the bytes as a DDS image and makes its texture; null when either step fails.
    Texture* FromDDS(const std::vector<uint8_t>& bytes) {
        Image image;
        if (!image.Init(FileLocation("Textures/Test.dds", bytes), false)) {
            return nullptr;
        }
        Texture* texture = nullptr;
        graphics_.CreateTexture(texture);
        const bool ok = texture->Init(&image, 3, true);   // both arguments play no part for DDS
        image.Deinit();
        if (!ok) {
            graphics_.DestroyTexture(texture);
        }
        return texture;
    }

    void Free(Texture*& texture) {
        texture->Deinit();
        graphics_.DestroyTexture(texture);
    }

    std::vector<uint8_t> Level(Texture* texture, unsigned mip = 0) {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(graphics_.Device_()->ReadLevel(texture->Texture_(), mip, pixels));
        return pixels;
    }
};

TEST_F(TextureTest, CompressedDdsFilesUploadAsCompressedTextures) {
    struct Case {
        const char* what;
        DDSFile file;
        Rgba expected;
    };
    const Case cases[] = {
        {"BC1", DDSFile::Compressed(FourCC('D', 'X', 'T', '1'), 4, 4, bc1Red()), {255, 0, 0, 255}},
        {"BC3", DDSFile::Compressed(FourCC('D', 'X', 'T', '5'), 4, 4, concat(bc4(128), concat(bc1Red(), {}))),
         {255, 0, 0, 128}},
        {"BC5", DDSFile::Compressed(FourCC('A', 'T', 'I', '2'), 4, 4, concat(bc4(255), bc4(64))), {255, 64, 0, 255}},
        {"BC7", DDSFile::Dx10(98, 4, 4, bc7Red()), {255, 1, 1, 255}},
    };
    for (const Case& c : cases) {
        Texture* texture = FromDDS(c.file.Bytes());
        ASSERT_NE(texture, nullptr) << c.what;
        EXPECT_TRUE(texture->Texture_()->format->compressed) << c.what;
        const std::vector<uint8_t> pixels = Level(texture);
        ASSERT_EQ(pixels.size(), 64u) << c.what;
        EXPECT_TRUE(Near({pixels[20], pixels[21], pixels[22], pixels[23]}, c.expected)) << c.what;
        Free(texture);
    }
}

TEST_F(TextureTest, DdsCubeVolumeAndArraysKeepTheirLayout) {
    // Six 1x1 faces, face i of value 10 x (i + 1).
    std::vector<uint8_t> faces;
    for (uint8_t i = 0; i < 6; ++i) {
        const std::vector<uint8_t> texel = {uint8_t(10 * (i + 1)), 1, 2, 255};
        faces.insert(faces.end(), texel.begin(), texel.end());
    }
    DDSFile cube = DDSFile::Rgba(1, 1, faces);
    cube.caps2 = 0x200 | 0xFE00;
    DDSFile volume = DDSFile::Dx10(28, 2, 1, std::vector<uint8_t>(faces.begin(), faces.begin() + 16));
    volume.dimension = 4;
    volume.flags |= 0x800000;
    volume.depth = 2;
    DDSFile lineArray = DDSFile::Dx10(28, 2, 1, std::vector<uint8_t>(faces.begin(), faces.begin() + 16));
    lineArray.dimension = 2;
    lineArray.arraySize = 2;
    DDSFile planeArray = DDSFile::Dx10(28, 1, 1, std::vector<uint8_t>(faces.begin(), faces.begin() + 12));
    planeArray.arraySize = 3;
    DDSFile cubes = DDSFile::Dx10(28, 1, 1, concat(faces, faces));
    cubes.misc = 0x4;
    cubes.arraySize = 2;

    struct Case {
        const char* what;
        DDSFile file;
        GLenum target;
        size_t texels;
    };
    const Case cases[] = {
        {"cube", cube, GL_TEXTURE_CUBE_MAP, 6},
        {"cube array", cubes, GL_TEXTURE_CUBE_MAP_ARRAY, 12},
        {"volume", volume, GL_TEXTURE_3D, 4},
        {"1D array", lineArray, GL_TEXTURE_1D_ARRAY, 4},
        {"2D array", planeArray, GL_TEXTURE_2D_ARRAY, 3},
    };
    for (const Case& c : cases) {
        Texture* texture = FromDDS(c.file.Bytes());
        ASSERT_NE(texture, nullptr) << c.what;
        EXPECT_EQ(texture->Texture_()->target, c.target) << c.what;
        const std::vector<uint8_t> pixels = Level(texture);
        ASSERT_EQ(pixels.size(), c.texels * 4) << c.what;
        for (size_t i = 0; i < c.texels; ++i) {
            EXPECT_EQ(pixels[i * 4], 10 * (i % 6 + 1)) << c.what << " texel " << i;
        }
        Free(texture);
    }
}

TEST_F(TextureTest, DdsOfAFormatWithoutGlCounterpartIsRefused) {
    // A typeless depth and stencil layout has no colour form to be made in.
    EXPECT_EQ(FromDDS(DDSFile::Dx10(44, 1, 1, std::vector<uint8_t>(4, 0)).Bytes()), nullptr);
}

// Files the texture baker writes in the formats the GPU has no direct counterpart for, or in
// layouts beyond one plane, read back texel by texel: pair-packed pixels come out as RGBA8,
// a typeless file as its typed form, BC1 cube faces and array layers each with their own
// colours.
TEST_F(TextureTest, PackedTypelessAndCompressedLayeredDdsReadBackByTexel) {
    const std::vector<Rgba> sixColours = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                          {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    // Layer after layer of 4x4 pixels, each layer one colour but the last, whose left half is
    // white and right half black.
    const auto layers = [&](size_t count) {
        std::vector<Rgba> texels;
        for (size_t layer = 0; layer < count; ++layer) {
            for (unsigned i = 0; i < 16; ++i) {
                const bool split = count == 3 && layer == 2;
                texels.push_back(split ? (i % 4 < 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}) : sixColours[layer]);
            }
        }
        return texels;
    };
    // Pairs share red and blue; the odd pixel pairs with itself.
    const std::vector<Rgba> pair = {{200, 10, 90, 255}, {200, 240, 90, 255}, {30, 60, 20, 255}};
    struct Case {
        const char* what;
        uint32_t width, height;
        std::vector<Rgba> texels;
        Bake::DdsLayout layout;
        GLenum target;
        std::vector<Rgba> expected;   // the texels as read back
    };
    const Case cases[] = {
        {"R8G8_B8G8, odd width", 3, 1, pair, {68, 1, false}, GL_TEXTURE_2D, pair},
        {"G8R8_G8B8, odd width", 3, 1, pair, {69, 1, false}, GL_TEXTURE_2D, pair},
        {"typeless R8G8B8A8", 3, 1, {{1, 2, 3, 4}, {250, 128, 7, 0}, {9, 9, 9, 9}}, {27, 1, false}, GL_TEXTURE_2D,
         {{1, 2, 3, 4}, {250, 128, 7, 0}, {9, 9, 9, 9}}},
        {"BC1 cube", 4, 4, layers(6), {71, 6, true}, GL_TEXTURE_CUBE_MAP, layers(6)},
        {"BC1 2D array", 4, 4, layers(3), {71, 3, false}, GL_TEXTURE_2D_ARRAY, layers(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rgba;
        for (const Rgba& t : c.texels) {
            for (int channel : {t.r, t.g, t.b, t.a}) {
                rgba.push_back(static_cast<uint8_t>(channel));
            }
        }
        const std::vector<char> file = Bake::WriteDDS(c.width, c.height, rgba, c.layout);
        ASSERT_FALSE(file.empty());
        Texture* texture = FromDDS(std::vector<uint8_t>(file.begin(), file.end()));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Texture_()->target, c.target);
        const std::vector<uint8_t> pixels = Level(texture);
        ASSERT_EQ(pixels.size(), c.expected.size() * 4);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Rgba got{pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]};
            EXPECT_TRUE(Near(got, c.expected[i])) << "texel " << i << ": " << int(got.r) << ", " << int(got.g) << ", "
                                                  << int(got.b) << ", " << int(got.a);
        }
        Free(texture);
    }
}

TEST_F(TextureTest, PictureTexturesCarryAMipChainResampledFromTheImage) {
    struct Case {
        unsigned width, height;
        unsigned levels;
    };
    for (const Case& c : {Case{256, 64, 9}, Case{1, 1, 1}}) {
        std::vector<uint8_t> rgb(size_t(c.width) * c.height * 3, 0);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = 200;
        }
        Image image;
        ASSERT_TRUE(image.Init(FileLocation("Textures/Red.png", EncodePng(c.width, c.height, 24, rgb)), true));
        Texture* texture = nullptr;
        graphics_.CreateTexture(texture);
        ASSERT_TRUE(texture->Init(&image, 0, false));
        image.Deinit();
        EXPECT_EQ(texture->Texture_()->desc.mipLevels, c.levels);
        EXPECT_EQ(texture->Size().x, float(c.width));
        const std::vector<uint8_t> last = Level(texture, c.levels - 1);
        ASSERT_EQ(last.size(), 4u);
        EXPECT_TRUE(Near({last[0], last[1], last[2], last[3]}, {200, 0, 0, 255}));
        if (c.levels == 9) {
            EXPECT_EQ(Level(texture, 6).size(), size_t(4 * 1 * 4));   // 4x1
        }
        Free(texture);
    }
}

}  // namespace
}  // namespace Talvek::Test
