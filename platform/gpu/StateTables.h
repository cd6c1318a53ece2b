// Maps the Direct3D 11 enumeration numbers that data files store (blend factors and
// operations, comparisons, fill and cull modes, filters, address modes, topologies)
// to OpenGL. Every function returns 0 for a number Direct3D does not define, so that
// callers can refuse it with a message.
#pragma once

#include "platform/gpu/GL.h"

namespace Talvek::Gpu {

// D3D11_BLEND (1 zero .. 19 inverse second source alpha).
GLenum BlendFactor(unsigned d3dBlend);
// D3D11_BLEND_OP (1 add .. 5 max).
GLenum BlendOperation(unsigned d3dBlendOp);
// D3D11_COMPARISON_FUNC (1 never .. 8 always).
GLenum Comparison(unsigned d3dComparison);
// D3D11_FILL_MODE (2 wireframe, 3 solid).
GLenum FillMode(unsigned d3dFill);
// D3D11_CULL_MODE (1 none, 2 front, 3 back): the face GL culls, GL_NONE for no culling,
// and GL_INVALID_ENUM (not 0, which is GL_NONE) for an undefined number.
GLenum CullFace(unsigned d3dCull);
// D3D11_TEXTURE_ADDRESS_MODE (1 wrap .. 5 mirror once).
GLenum AddressMode(unsigned d3dAddress);
// D3D11_PRIMITIVE_TOPOLOGY (1 points .. 13 triangle strip with adjacency).
GLenum Topology(unsigned d3dTopology);

// A D3D11_FILTER number taken apart.
struct SamplerFilter {
    bool valid = false;
    GLenum minFilter = GL_LINEAR_MIPMAP_LINEAR;
    GLenum magFilter = GL_LINEAR;
    bool anisotropic = false;
    bool comparison = false;      // depth comparison against the reference value
    GLenum reduction = 0;         // GL_MIN or GL_MAX for the minimum/maximum filters, else 0
};
SamplerFilter Filter(unsigned d3dFilter);

}  // namespace Talvek::Gpu
