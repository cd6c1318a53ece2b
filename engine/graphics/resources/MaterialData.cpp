#include "engine/graphics/resources/MaterialData.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/BakedWalk.h"

namespace Talvek {

namespace {

bool walkPass(const BakedWalk& walk, MaterialPassData& pass) {
    if (!walk.Text(pass.shaderPath, sizeof(pass.shaderPath), "a pass's shader program path") ||
        !walk.Count(pass.samplerCount, MaterialPassData::MaxSamplers, "the sampler count of a pass") ||
        !walk.Count(pass.blendTargetCount, MaterialPassData::MaxBlendTargets, "the blend target count of a pass")) {
        return false;
    }
    // The run reaches as far as the last record the flags announce.
    const uint32_t needed = (pass.flags & MaterialPassData::HasDepth)   ? 4
                            : (pass.flags & MaterialPassData::HasBlend) ? 3
                            : (pass.flags & MaterialPassData::HasRaster) ? 2
                                                                         : 1;
    if (!walk.Run(pass.fixupCount, needed, 4, "a pass record")) {
        return false;
    }
    MaterialSamplerData* samplers = walk.Link(pass.samplers, pass.samplerCount, "a sampler table");
    if (samplers == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < pass.samplerCount; ++i) {
        if (!walk.Text(samplers[i].texturePath, sizeof(samplers[i].texturePath), "a sampler's texture path")) {
            return false;
        }
    }
    const uint32_t count = pass.fixupCount;
    auto link = [&](auto& field, bool present, uint32_t n, const char* what) {
        return present ? walk.Link(field, n, what) != nullptr : walk.Skip(field, what);
    };
    return (count < 2 || link(pass.raster, pass.flags & MaterialPassData::HasRaster, 1, "a raster record")) &&
           (count < 3 || link(pass.blendTargets, pass.flags & MaterialPassData::HasBlend, pass.blendTargetCount,
                              "a blend target table")) &&
           (count < 4 || link(pass.depth, pass.flags & MaterialPassData::HasDepth, 1, "a depth record"));
}

bool walkMaterial(const BakedWalk& walk) {
    auto* header = walk.Image().Record<MaterialData>(0, 1, "the material header");
    if (header == nullptr || !walk.Count(header->passCount, MaterialData::MaxPasses, "the pass count") ||
        !walk.Run(header->fixupCount, 1, 1, "the header")) {
        return false;
    }
    MaterialPassData* passes = walk.Link(header->passes, header->passCount, "the pass table");
    if (passes == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < header->passCount; ++i) {
        if (!walkPass(walk, passes[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool MaterialData::Fixup(BakedImage& image) { return BakedWalk::FixAndCheck(image, walkMaterial); }

}  // namespace Talvek
