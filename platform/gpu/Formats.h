// The DXGI format numbers that data files and engine code use, and how each one is
// stored in an OpenGL texture or read as a vertex attribute. Formats without an
// OpenGL counterpart have no entry: creating a texture of one is refused with a
// message naming the number.
#pragma once

#include <cstdint>

#include "platform/gpu/GL.h"

namespace Talvek::Gpu {

// DXGI numbers the layer itself refers to.
enum Format : unsigned {
    FormatUnknown = 0,
    FormatRGBA32Float = 2,
    FormatRGB32Float = 6,
    FormatRGBA16Float = 10,
    FormatRG32Float = 16,
    FormatRGBA8Unorm = 28,
    FormatRGBA8Uint = 30,
    FormatR32Float = 41,
    FormatR32Uint = 42,
    FormatD24UnormS8Uint = 45,
    FormatR16Uint = 57,
    FormatBC1Unorm = 71,
    FormatBC3Unorm = 77,
    FormatBC5Unorm = 83,
    FormatBC7Unorm = 98,
};

// How one DXGI format lives in a GL texture.
struct TextureFormat {
    GLenum internalFormat = 0;
    GLenum format = 0;        // pixel transfer format (unused for compressed formats)
    GLenum type = 0;          // pixel transfer type (unused for compressed formats)
    unsigned bytes = 0;       // bytes per pixel, or per 4x4 block when compressed
    bool compressed = false;
    bool integer = false;     // read as integers in shaders; cleared with integer data
    bool depth = false;       // depth or depth-stencil
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// How one DXGI format is read as a vertex attribute.
struct AttributeFormat {
    GLint components = 0;
    GLenum type = 0;
    bool normalized = false;
    bool integer = false;     // fed through the integer attribute path
    unsigned bytes = 0;
};

// The texture storage of a DXGI format (a typeless one: of its typed form), or null when
// OpenGL has none for it.
const TextureFormat* FindTextureFormat(unsigned dxgiFormat);
// The vertex attribute layout of a DXGI format, or null when it cannot feed a vertex.
const AttributeFormat* FindAttributeFormat(unsigned dxgiFormat);

}  // namespace Talvek::Gpu
