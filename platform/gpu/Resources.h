// The objects of our GPU layer and the descriptions they are made from. Descriptions
// carry the Direct3D 11 numbers that data files store; the device checks and maps them
// when it creates the object. Objects are plain records owned by the device that made
// them: create and destroy them only through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Formats.h"
#include "platform/gpu/GL.h"

namespace Talvek::Gpu {

enum class Stage { Vertex = 0, Fragment = 1 };

// Texture and sampler slots per stage; fragment slot i is texture unit i, vertex slot i
// is unit SlotCount + i.
constexpr unsigned SlotCount = 16;
// Colour outputs bound at once, and blend entries per state.
constexpr unsigned MaxOutputs = 8;

enum BindFlags : unsigned {
    BindVertexBuffer = 0x1,
    BindIndexBuffer = 0x2,
    BindConstantBuffer = 0x4,
    BindShaderResource = 0x8,
    BindRenderTarget = 0x20,
    BindDepthStencil = 0x40,
};

struct Buffer {
    GLuint name = 0;
    unsigned bytes = 0;
    unsigned bind = 0;
    bool dynamic = false;
};

// Vertex attribute semantics by number, with the attribute locations they take:
// shaders declare their inputs at these locations (layout(location = N)).
enum Semantic : unsigned {
    SemanticPosition = 0,     // location 0
    SemanticNormal = 1,       // location 1
    SemanticTangent = 2,      // location 2
    SemanticBinormal = 3,     // location 3
    SemanticColor = 4,        // locations 4-5 (index 0-1)
    SemanticTexcoord = 5,     // locations 6-13 (index 0-7)
    SemanticBlendIndices = 6, // location 14
    SemanticBlendWeight = 7,  // location 15
};
constexpr unsigned NoLocation = ~0u;
// The attribute location of a semantic and index, or NoLocation when there is none.
unsigned AttributeLocation(unsigned semantic, unsigned semanticIndex);

constexpr unsigned AppendAligned = ~0u;

struct InputElement {
    unsigned semantic = 0;
    unsigned semanticIndex = 0;
    unsigned format = 0;                // DXGI number
    unsigned offset = AppendAligned;    // bytes from the vertex start, or right after the previous
};

struct InputLayout {
    struct Attribute {
        unsigned location;
        unsigned offset;
        const AttributeFormat* format;
    };
    std::vector<Attribute> attributes;
    GLuint vao = 0;                   // made on the main thread at first draw
    GLuint boundBuffer = 0;           // the vertex buffer the array object points at
    unsigned boundStride = 0;
    unsigned boundOffset = 0;
    GLuint boundIndices = 0;
};

struct Shader {
    GLuint program = 0;               // a separable program of one stage
    Stage stage = Stage::Vertex;
    std::string name;
    std::string source;               // kept until the main thread links it (made off the main thread)
};

// D3D11_RESOURCE_DIMENSION numbers.
enum Dimension : unsigned { Dimension1D = 2, Dimension2D = 3, Dimension3D = 4 };

struct TextureDesc {
    unsigned dimension = Dimension2D;
    unsigned width = 1;
    unsigned height = 1;
    unsigned depth = 1;
    unsigned mipLevels = 1;           // 0: the full chain
    unsigned arraySize = 1;           // layers; a multiple of 6 for cube maps
    unsigned format = FormatRGBA8Unorm;
    bool cube = false;
    bool dynamic = false;             // CPU-writable through MapTexture
    unsigned bind = BindShaderResource;
};

// Initial data of one sub-resource (mip level of one layer; a whole mip level of a volume).
struct SubresourceData {
    const void* data = nullptr;
    unsigned rowPitch = 0;
    unsigned slicePitch = 0;
};

struct Texture {
    GLuint name = 0;
    GLenum target = 0;
    TextureDesc desc;                 // mipLevels holds the real count
    const TextureFormat* format = nullptr;
    uint64_t serial = 0;              // unique per texture: names may be reused
    std::vector<uint8_t> staging;     // CPU copy of level 0 while mapped (dynamic only)
};

struct RasterDesc {
    unsigned fillMode = 3;            // D3D11_FILL_SOLID
    unsigned cullMode = 3;            // D3D11_CULL_BACK
    bool frontCounterClockwise = false;
    int depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool depthClipEnable = true;
    bool scissorEnable = false;
};

struct RasterState {
    GLenum fill = GL_FILL;
    GLenum cull = GL_BACK;            // GL_NONE: no culling
    bool frontCounterClockwise = false;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    float depthBiasClamp = 0.0f;
    bool depthClip = true;
    bool scissor = false;
};

struct BlendTargetDesc {
    bool enable = false;
    unsigned src = 2, dst = 1, op = 1;            // one, zero, add
    unsigned srcAlpha = 2, dstAlpha = 1, opAlpha = 1;
    unsigned writeMask = 15;
};

struct BlendDesc {
    bool alphaToCoverage = false;
    bool independent = false;
    BlendTargetDesc targets[MaxOutputs];
};

struct BlendState {
    struct Target {
        bool enable;
        GLenum src, dst, op, srcAlpha, dstAlpha, opAlpha;
        unsigned writeMask;
    };
    bool alphaToCoverage = false;
    bool independent = false;
    Target targets[MaxOutputs];
};

struct DepthDesc {
    bool depthEnable = true;
    bool depthWrite = true;
    unsigned depthFunc = 2;           // D3D11_COMPARISON_LESS
};

struct DepthState {
    bool test = true;
    bool write = true;
    GLenum func = GL_LESS;
};

struct SamplerDesc {
    unsigned filter = 21;             // D3D11_FILTER_MIN_MAG_MIP_LINEAR
    unsigned addressU = 3, addressV = 3, addressW = 3;   // clamp
    float mipLodBias = 0.0f;
    unsigned maxAnisotropy = 1;
    unsigned comparison = 1;          // D3D11_COMPARISON_NEVER
    float borderColor[4] = {0, 0, 0, 0};
    float minLod = -3.402823466e+38f;
    float maxLod = 3.402823466e+38f;
};

struct Sampler {
    GLuint name = 0;
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

}  // namespace Talvek::Gpu
