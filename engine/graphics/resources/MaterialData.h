// The records of a baked material (".mat.bin"): a header with the pass table; per pass its
// flags, shader program path, samplers and optional raster, blend and depth records, with
// state values as the numbers of the published device enumerations. Little-endian; pointer
// fields are BakedPtr (file offsets until fixed up). Images belong to one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/BakedPtr.h"

namespace Talvek {

struct MaterialSamplerData {
    static constexpr uint8_t HasTexture = 0x01;
    static constexpr uint32_t VertexStage = 0x1;
    static constexpr uint32_t FragmentStage = 0x2;

    char name[64];
    uint8_t flags;
    char texturePath[131];
    uint32_t stageMask;
    uint32_t filter;
    uint32_t addressU;
    uint32_t addressV;
    uint32_t unused;
};

struct MaterialRasterData {
    uint32_t fillMode;
    uint32_t cullMode;
};

struct MaterialBlendTargetData {
    uint32_t enable;
    uint32_t srcBlend;
    uint32_t destBlend;
    uint32_t blendOp;
    uint32_t srcBlendAlpha;
    uint32_t destBlendAlpha;
    uint32_t blendOpAlpha;
};

struct MaterialDepthData {
    uint32_t depthEnable;
    uint32_t depthWrite;
    uint32_t comparison;
};

struct MaterialPassData {
    static constexpr uint8_t HasRaster = 0x01;
    static constexpr uint8_t HasBlend = 0x02;
    static constexpr uint8_t HasDepth = 0x04;
    static constexpr uint32_t MaxBlendTargets = 8;
    // Samplers bind to registers 0.. of a stage, which has 16.
    static constexpr uint32_t MaxSamplers = 16;

    char name[64];
    uint8_t flags;
    char shaderPath[131];
    uint32_t mrtGroup;
    uint32_t samplerCount;
    uint32_t blendTargetCount;
    uint32_t fixupCount;
    BakedPtr<MaterialSamplerData> samplers;
    BakedPtr<MaterialRasterData> raster;
    BakedPtr<MaterialBlendTargetData> blendTargets;
    BakedPtr<MaterialDepthData> depth;
};

struct MaterialData {
    // More passes than this marks a damaged file.
    static constexpr uint32_t MaxPasses = 64;

    // Checks every count, path and offset of a freshly loaded image and fixes its pointer runs
    // (header, passes). False, logged with the image's name and the fault, when the image is
    // damaged; it must then not be used.
    [[nodiscard]] static bool Fixup(BakedImage& image);

    char name[64];
    uint32_t passCount;
    uint32_t fixupCount;
    BakedPtr<MaterialPassData> passes;
};

static_assert(sizeof(MaterialSamplerData) == 216 && offsetof(MaterialSamplerData, stageMask) == 196);
static_assert(sizeof(MaterialBlendTargetData) == 28 && sizeof(MaterialDepthData) == 12);
static_assert(sizeof(MaterialPassData) == 228 && offsetof(MaterialPassData, mrtGroup) == 196 &&
              offsetof(MaterialPassData, samplers) == 212);
static_assert(sizeof(MaterialData) == 76 && offsetof(MaterialData, passes) == 72);

}  // namespace Talvek
