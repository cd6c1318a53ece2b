#include "platform/gpu/StateTables.h"

#include <iterator>

namespace Talvek::Gpu {

namespace {

template <unsigned N>
GLenum lookup(const GLenum (&table)[N], unsigned index) {
    return index < N ? table[index] : 0;
}

}  // namespace

GLenum BlendFactor(unsigned d3dBlend) {
    // GL_ZERO is 0, so unmapped factors (0, 12 and 13 are not defined by Direct3D) are
    // GL_INVALID_ENUM rather than 0.
    static const GLenum table[] = {
        GL_INVALID_ENUM, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
        GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE, GL_INVALID_ENUM, GL_INVALID_ENUM, GL_CONSTANT_COLOR,
        GL_ONE_MINUS_CONSTANT_COLOR, GL_SRC1_COLOR, GL_ONE_MINUS_SRC1_COLOR, GL_SRC1_ALPHA,
        GL_ONE_MINUS_SRC1_ALPHA,
    };
    return d3dBlend < std::size(table) ? table[d3dBlend] : GL_INVALID_ENUM;
}

GLenum BlendOperation(unsigned d3dBlendOp) {
    static const GLenum table[] = {0, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                   GL_MIN, GL_MAX};
    return lookup(table, d3dBlendOp);
}

GLenum Comparison(unsigned d3dComparison) {
    static const GLenum table[] = {0, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return lookup(table, d3dComparison);
}

GLenum FillMode(unsigned d3dFill) {
    static const GLenum table[] = {0, 0, GL_LINE, GL_FILL};
    return lookup(table, d3dFill);
}

GLenum CullFace(unsigned d3dCull) {
    static const GLenum table[] = {GL_INVALID_ENUM, GL_NONE, GL_FRONT, GL_BACK};
    return d3dCull < 4 ? table[d3dCull] : GL_INVALID_ENUM;
}

GLenum AddressMode(unsigned d3dAddress) {
    static const GLenum table[] = {0, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                   GL_CLAMP_TO_BORDER, GL_MIRROR_CLAMP_TO_EDGE};
    return lookup(table, d3dAddress);
}

GLenum Topology(unsigned d3dTopology) {
    // 6 to 9 are not defined by Direct3D.
    static const GLenum table[] = {
        0, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, 0, 0, 0, 0,
        GL_LINES_ADJACENCY, GL_LINE_STRIP_ADJACENCY, GL_TRIANGLES_ADJACENCY,
        GL_TRIANGLE_STRIP_ADJACENCY,
    };
    return lookup(table, d3dTopology);
}

SamplerFilter Filter(unsigned d3dFilter) {
    // Direct3D packs the filter as bit fields: mip linear (0x1), magnification linear
    // (0x4), minification linear (0x10), anisotropic (0x55 together), and the reduction
    // in bits 7-8 (0x80 comparison, 0x100 minimum, 0x180 maximum). Anything else set is
    // not a filter.
    SamplerFilter result;
    if ((d3dFilter & ~0x1D5u) != 0) {
        return result;
    }
    unsigned kind = d3dFilter & 0x7F;
    const bool anisotropic = kind == 0x55;
    if (!anisotropic && (kind & 0x40) != 0) {
        return result;
    }
    const bool mip = (kind & 0x1) != 0;
    const bool mag = (kind & 0x4) != 0;
    const bool min = (kind & 0x10) != 0;
    result.valid = true;
    result.anisotropic = anisotropic;
    result.magFilter = mag ? GL_LINEAR : GL_NEAREST;
    result.minFilter = min ? (mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                           : (mip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    switch (d3dFilter & 0x180) {
        case 0x80: result.comparison = true; break;
        case 0x100: result.reduction = GL_MIN; break;
        case 0x180: result.reduction = GL_MAX; break;
        default: break;
    }
    return result;
}

}  // namespace Talvek::Gpu
