#include <gtest/gtest.h>

#include <utility>

#include "platform/gpu/Formats.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/StateTables.h"

namespace Talvek::Gpu {
namespace {

TEST(StateTablesTest, DirectNumbersMapToGlAndUndefinedOnesToNoValue) {
    struct Case {
        const char* what;
        GLenum (*map)(unsigned);
        unsigned d3d;
        GLenum gl;
    };
    const Case cases[] = {
        {"blend zero", BlendFactor, 1, GL_ZERO},
        {"blend src alpha", BlendFactor, 5, GL_SRC_ALPHA},
        {"blend inv src alpha", BlendFactor, 6, GL_ONE_MINUS_SRC_ALPHA},
        {"blend src alpha sat", BlendFactor, 11, GL_SRC_ALPHA_SATURATE},
        {"blend undefined 12", BlendFactor, 12, GL_INVALID_ENUM},
        {"blend factor", BlendFactor, 14, GL_CONSTANT_COLOR},
        {"blend inv src1 alpha", BlendFactor, 19, GL_ONE_MINUS_SRC1_ALPHA},
        {"blend past the end", BlendFactor, 20, GL_INVALID_ENUM},
        {"op add", BlendOperation, 1, GL_FUNC_ADD},
        {"op rev subtract", BlendOperation, 3, GL_FUNC_REVERSE_SUBTRACT},
        {"op max", BlendOperation, 5, GL_MAX},
        {"op 0", BlendOperation, 0, 0},
        {"compare never", Comparison, 1, GL_NEVER},
        {"compare less", Comparison, 2, GL_LESS},
        {"compare less equal", Comparison, 4, GL_LEQUAL},
        {"compare always", Comparison, 8, GL_ALWAYS},
        {"compare 9", Comparison, 9, 0},
        {"fill wireframe", FillMode, 2, GL_LINE},
        {"fill solid", FillMode, 3, GL_FILL},
        {"fill 1", FillMode, 1, 0},
        {"cull none", CullFace, 1, GL_NONE},
        {"cull front", CullFace, 2, GL_FRONT},
        {"cull back", CullFace, 3, GL_BACK},
        {"cull 0", CullFace, 0, GL_INVALID_ENUM},
        {"address wrap", AddressMode, 1, GL_REPEAT},
        {"address mirror", AddressMode, 2, GL_MIRRORED_REPEAT},
        {"address clamp", AddressMode, 3, GL_CLAMP_TO_EDGE},
        {"address border", AddressMode, 4, GL_CLAMP_TO_BORDER},
        {"address mirror once", AddressMode, 5, GL_MIRROR_CLAMP_TO_EDGE},
        {"address 6", AddressMode, 6, 0},
        {"topology line list", Topology, 2, GL_LINES},
        {"topology triangle list", Topology, 4, GL_TRIANGLES},
        {"topology triangle strip", Topology, 5, GL_TRIANGLE_STRIP},
        {"topology undefined 7", Topology, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.map(c.d3d), c.gl) << c.what;
    }
}

TEST(StateTablesTest, FiltersDecodeTheirBitFields) {
    struct Case {
        unsigned d3d;
        bool valid;
        GLenum min, mag;
        bool anisotropic, comparison;
        GLenum reduction;
    };
    const Case cases[] = {
        {0x00, true, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, false, false, 0},
        {0x01, true, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, false, false, 0},
        {0x04, true, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR, false, false, 0},
        {0x10, true, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, false, false, 0},
        {0x14, true, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, false, false, 0},
        {0x15, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, false, 0},   // the default, 21
        {0x55, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, false, 0},
        {0x95, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, true, 0},
        {0x115, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, false, GL_MIN},
        {0x195, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, false, GL_MAX},
        {0x02, false, 0, 0, false, false, 0},
        {0x45, false, 0, 0, false, false, 0},
        {0x215, false, 0, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        const SamplerFilter f = Filter(c.d3d);
        EXPECT_EQ(f.valid, c.valid) << c.d3d;
        if (!c.valid) {
            continue;
        }
        EXPECT_EQ(f.minFilter, c.min) << c.d3d;
        EXPECT_EQ(f.magFilter, c.mag) << c.d3d;
        EXPECT_EQ(f.anisotropic, c.anisotropic) << c.d3d;
        EXPECT_EQ(f.comparison, c.comparison) << c.d3d;
        EXPECT_EQ(f.reduction, c.reduction) << c.d3d;
    }
}

TEST(StateTablesTest, SemanticsTakeFixedLocations) {
    EXPECT_EQ(AttributeLocation(SemanticPosition, 0), 0u);
    EXPECT_EQ(AttributeLocation(SemanticColor, 1), 5u);
    EXPECT_EQ(AttributeLocation(SemanticTexcoord, 0), 6u);
    EXPECT_EQ(AttributeLocation(SemanticTexcoord, 7), 13u);
    EXPECT_EQ(AttributeLocation(SemanticBlendIndices, 0), 14u);
    EXPECT_EQ(AttributeLocation(SemanticBlendWeight, 0), 15u);
    EXPECT_EQ(AttributeLocation(SemanticTexcoord, 8), NoLocation);
    EXPECT_EQ(AttributeLocation(SemanticNormal, 1), NoLocation);
    EXPECT_EQ(AttributeLocation(8, 0), NoLocation);
}

TEST(StateTablesTest, FormatsWithoutGlCounterpartHaveNoEntry) {
    // The pair-packed formats (expanded before they reach the GPU), one bit a pixel, video
    // formats, a typeless depth layout and numbers past the table.
    for (unsigned none : {68u, 69u, 66u, 100u, 44u, 116u}) {
        EXPECT_EQ(FindTextureFormat(none), nullptr) << none;
    }
    // Typeless formats are stored as their typed form.
    for (const auto& [typeless, typed] : {std::pair{1u, 2u}, std::pair{9u, 11u}, std::pair{27u, 28u}, std::pair{70u, 71u},
                                          std::pair{97u, 98u}}) {
        ASSERT_NE(FindTextureFormat(typeless), nullptr) << typeless;
        EXPECT_EQ(FindTextureFormat(typeless)->internalFormat, FindTextureFormat(typed)->internalFormat) << typeless;
    }
    ASSERT_NE(FindTextureFormat(FormatBC7Unorm), nullptr);
    EXPECT_TRUE(FindTextureFormat(FormatBC7Unorm)->compressed);
    EXPECT_TRUE(FindTextureFormat(30)->integer);
    ASSERT_NE(FindAttributeFormat(FormatRGBA8Uint), nullptr);
    EXPECT_TRUE(FindAttributeFormat(FormatRGBA8Uint)->integer);
    EXPECT_TRUE(FindAttributeFormat(FormatRGBA8Unorm)->normalized);
}

}  // namespace
}  // namespace Talvek::Gpu
