#include "platform/gpu/Formats.h"


namespace Talvek::Gpu {

namespace {

struct TextureRow {
    unsigned dxgi;
    TextureFormat format;
};

constexpr TextureFormat plain(GLenum internal, GLenum format, GLenum type, unsigned bytes,
                              bool integer = false) {
    TextureFormat f;
    f.internalFormat = internal;
    f.format = format;
    f.type = type;
    f.bytes = bytes;
    f.integer = integer;
    return f;
}

constexpr TextureFormat block(GLenum internal, unsigned bytes) {
    TextureFormat f;
    f.internalFormat = internal;
    f.bytes = bytes;
    f.compressed = true;
    return f;
}

constexpr TextureFormat depth(GLenum internal, GLenum format, GLenum type, unsigned bytes) {
    TextureFormat f = plain(internal, format, type, bytes);
    f.depth = true;
    return f;
}

constexpr TextureFormat swizzled(TextureFormat f, GLint r, GLint g, GLint b, GLint a) {
    f.swizzle[0] = r;
    f.swizzle[1] = g;
    f.swizzle[2] = b;
    f.swizzle[3] = a;
    return f;
}

// Video and bias formats are left out; typeless ones are made in their typed form (below).
const TextureRow textureRows[] = {
    {2, plain(GL_RGBA32F, GL_RGBA, GL_FLOAT, 16)},
    {3, plain(GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16, true)},
    {4, plain(GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, 16, true)},
    {6, plain(GL_RGB32F, GL_RGB, GL_FLOAT, 12)},
    {7, plain(GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, 12, true)},
    {8, plain(GL_RGB32I, GL_RGB_INTEGER, GL_INT, 12, true)},
    {10, plain(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8)},
    {11, plain(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8)},
    {12, plain(GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 8, true)},
    {13, plain(GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, 8)},
    {14, plain(GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, 8, true)},
    {16, plain(GL_RG32F, GL_RG, GL_FLOAT, 8)},
    {17, plain(GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 8, true)},
    {18, plain(GL_RG32I, GL_RG_INTEGER, GL_INT, 8, true)},
    {24, plain(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4)},
    {25, plain(GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, 4, true)},
    {26, plain(GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4)},
    {28, plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4)},
    {29, plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4)},
    {30, plain(GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, true)},
    {31, plain(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 4)},
    {32, plain(GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, 4, true)},
    {34, plain(GL_RG16F, GL_RG, GL_HALF_FLOAT, 4)},
    {35, plain(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4)},
    {36, plain(GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, 4, true)},
    {37, plain(GL_RG16_SNORM, GL_RG, GL_SHORT, 4)},
    {38, plain(GL_RG16I, GL_RG_INTEGER, GL_SHORT, 4, true)},
    {40, depth(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4)},
    {41, plain(GL_R32F, GL_RED, GL_FLOAT, 4)},
    {42, plain(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, true)},
    {43, plain(GL_R32I, GL_RED_INTEGER, GL_INT, 4, true)},
    {45, depth(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4)},
    {49, plain(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2)},
    {50, plain(GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2, true)},
    {51, plain(GL_RG8_SNORM, GL_RG, GL_BYTE, 2)},
    {52, plain(GL_RG8I, GL_RG_INTEGER, GL_BYTE, 2, true)},
    {54, plain(GL_R16F, GL_RED, GL_HALF_FLOAT, 2)},
    {55, depth(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2)},
    {56, plain(GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2)},
    {57, plain(GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 2, true)},
    {58, plain(GL_R16_SNORM, GL_RED, GL_SHORT, 2)},
    {59, plain(GL_R16I, GL_RED_INTEGER, GL_SHORT, 2, true)},
    {61, plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1)},
    {62, plain(GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, true)},
    {63, plain(GL_R8_SNORM, GL_RED, GL_BYTE, 1)},
    {64, plain(GL_R8I, GL_RED_INTEGER, GL_BYTE, 1, true)},
    // Alpha-only: stored in red and swizzled so shaders read (0, 0, 0, a).
    {65, swizzled(plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1), GL_ZERO, GL_ZERO, GL_ZERO, GL_RED)},
    {67, plain(GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 4)},
    {71, block(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8)},
    {72, block(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 8)},
    {74, block(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16)},
    {75, block(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 16)},
    {77, block(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16)},
    {78, block(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 16)},
    {80, block(GL_COMPRESSED_RED_RGTC1, 8)},
    {81, block(GL_COMPRESSED_SIGNED_RED_RGTC1, 8)},
    {83, block(GL_COMPRESSED_RG_RGTC2, 16)},
    {84, block(GL_COMPRESSED_SIGNED_RG_RGTC2, 16)},
    // 16-bit packed formats: the DXGI names list channels from the lowest bit, GL's
    // reversed packed types do the same with BGRA order.
    {85, plain(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2)},
    {86, plain(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2)},
    {87, plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4)},
    {88, swizzled(plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4), GL_RED, GL_GREEN, GL_BLUE, GL_ONE)},
    {91, plain(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4)},
    {93, swizzled(plain(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4), GL_RED, GL_GREEN, GL_BLUE, GL_ONE)},
    {95, block(GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 16)},
    {96, block(GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 16)},
    {98, block(GL_COMPRESSED_RGBA_BPTC_UNORM, 16)},
    {99, block(GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 16)},
    {115, plain(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2)},
};

// A typeless texture takes the storage of its unsigned normalised form (the float form where
// the family has none): the only view the engine makes of it reads it so. The typeless depth
// and stencil layouts (19 to 22, 44, 46, 47) have no colour form and stay refused.
struct TypelessRow {
    unsigned typeless;
    unsigned typed;
};

const TypelessRow typelessRows[] = {
    {1, 2}, {5, 6}, {9, 11}, {15, 16}, {23, 24}, {27, 28}, {33, 35}, {39, 41}, {48, 49}, {53, 56},
    {60, 61}, {70, 71}, {73, 74}, {76, 77}, {79, 80}, {82, 83}, {90, 87}, {92, 88}, {94, 95}, {97, 98},
};

struct AttributeRow {
    unsigned dxgi;
    AttributeFormat format;
};

const AttributeRow attributeRows[] = {
    {2, {4, GL_FLOAT, false, false, 16}},
    {3, {4, GL_UNSIGNED_INT, false, true, 16}},
    {4, {4, GL_INT, false, true, 16}},
    {6, {3, GL_FLOAT, false, false, 12}},
    {7, {3, GL_UNSIGNED_INT, false, true, 12}},
    {8, {3, GL_INT, false, true, 12}},
    {10, {4, GL_HALF_FLOAT, false, false, 8}},
    {16, {2, GL_FLOAT, false, false, 8}},
    {17, {2, GL_UNSIGNED_INT, false, true, 8}},
    {18, {2, GL_INT, false, true, 8}},
    {28, {4, GL_UNSIGNED_BYTE, true, false, 4}},
    {30, {4, GL_UNSIGNED_BYTE, false, true, 4}},
    {31, {4, GL_BYTE, true, false, 4}},
    {32, {4, GL_BYTE, false, true, 4}},
    {34, {2, GL_HALF_FLOAT, false, false, 4}},
    {35, {2, GL_UNSIGNED_SHORT, true, false, 4}},
    {36, {2, GL_UNSIGNED_SHORT, false, true, 4}},
    {41, {1, GL_FLOAT, false, false, 4}},
    {42, {1, GL_UNSIGNED_INT, false, true, 4}},
    {43, {1, GL_INT, false, true, 4}},
    {87, {GL_BGRA, GL_UNSIGNED_BYTE, true, false, 4}},
};

}  // namespace

const TextureFormat* FindTextureFormat(unsigned dxgiFormat) {
    for (const TypelessRow& row : typelessRows) {
        if (row.typeless == dxgiFormat) {
            dxgiFormat = row.typed;
            break;
        }
    }
    for (const TextureRow& row : textureRows) {
        if (row.dxgi == dxgiFormat) {
            return &row.format;
        }
    }
    return nullptr;
}

const AttributeFormat* FindAttributeFormat(unsigned dxgiFormat) {
    for (const AttributeRow& row : attributeRows) {
        if (row.dxgi == dxgiFormat) {
            return &row.format;
        }
    }
    return nullptr;
}

}  // namespace Talvek::Gpu
