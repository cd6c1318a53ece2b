// What the resource fuzz targets do with one input: the checked fix-up of a baked shader
// program, material or model, then a read of everything a loader reads from an accepted
// image, so a target the fix-up let through outside the image shows as a sanitizer report.
// Shared by the libFuzzer targets and the test that replays the kept inputs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/resources/MaterialData.h"
#include "engine/graphics/resources/ModelData.h"
#include "engine/graphics/resources/ShaderProgramData.h"

namespace Talvek::Fuzz {

// Sums bytes so that every one of them is read.
inline uint32_t touch(const void* data, size_t bytes) {
    uint32_t sum = 0;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        sum += p[i];
    }
    return sum;
}

// The fixed image of an input, or false when the fix-up refused it.
template <class Data>
bool fixedImage(const uint8_t* data, size_t size, BakedImage& image) {
    const DataLocation location(reinterpret_cast<char*>(const_cast<uint8_t*>(data)), static_cast<unsigned>(size),
                                "fuzz.bin", false);
    return size > 0 && image.Load(location) && Data::Fixup(image);
}

inline void FuzzShaderProgram(const uint8_t* data, size_t size) {
    BakedImage image;
    if (!fixedImage<ShaderProgramData>(data, size, image)) {
        return;
    }
    const auto* program = reinterpret_cast<const ShaderProgramData*>(image.Data());
    uint32_t sum = 0;
    for (uint32_t b = 0; b < program->bufferCount; ++b) {
        const ShaderBufferData& buffer = program->buffers.Get()[b];
        for (uint32_t c = 0; c < buffer.constantCount; ++c) {
            const ShaderConstantData& constant = buffer.constants.Get()[c];
            sum += constant.IsBuiltIn() ? constant.builtIn : touch(constant.value.Get(), constant.Size());
        }
    }
    (void)sum;
}

inline void FuzzMaterial(const uint8_t* data, size_t size) {
    BakedImage image;
    if (!fixedImage<MaterialData>(data, size, image)) {
        return;
    }
    const auto* material = reinterpret_cast<const MaterialData*>(image.Data());
    uint32_t sum = 0;
    for (uint32_t p = 0; p < material->passCount; ++p) {
        const MaterialPassData& pass = material->passes.Get()[p];
        sum += touch(pass.samplers.Get(), sizeof(MaterialSamplerData) * pass.samplerCount);
        sum += std::strlen(pass.shaderPath);
        if (pass.flags & MaterialPassData::HasRaster) {
            sum += touch(pass.raster.Get(), sizeof(MaterialRasterData));
        }
        if (pass.flags & MaterialPassData::HasBlend) {
            sum += touch(pass.blendTargets.Get(), sizeof(MaterialBlendTargetData) * pass.blendTargetCount);
        }
        if (pass.flags & MaterialPassData::HasDepth) {
            sum += touch(pass.depth.Get(), sizeof(MaterialDepthData));
        }
    }
    (void)sum;
}

inline void FuzzModel(const uint8_t* data, size_t size) {
    BakedImage image;
    if (!fixedImage<ModelData>(data, size, image)) {
        return;
    }
    const auto* model = reinterpret_cast<const ModelData*>(image.Data());
    uint32_t sum = 0;
    for (uint32_t m = 0; m < model->meshCount; ++m) {
        const MeshData& mesh = model->meshes.Get()[m];
        const uint32_t v = mesh.vertexCount;
        sum += touch(mesh.positions.Get(), 12 * size_t{v}) + touch(mesh.uvs.Get(), 8 * size_t{v}) +
               touch(mesh.normals.Get(), 12 * size_t{v}) + touch(mesh.tangents.Get(), 12 * size_t{v}) +
               touch(mesh.binormals.Get(), 12 * size_t{v}) + touch(mesh.indices.Get(), 4 * size_t{mesh.indexCount});
        if (mesh.IsSkinned()) {
            sum += touch(mesh.jointIndices.Get(), 16 * size_t{v}) + touch(mesh.jointWeights.Get(), 16 * size_t{v});
            sum += touch(mesh.skin->entries.Get(), sizeof(SkinEntryData) * mesh.skin->entryCount);
            if (mesh.skeleton >= model->skeletonCount) {
                std::abort();
            }
        }
    }
    for (uint32_t a = 0; a < model->animationCount; ++a) {
        const AnimationData& animation = model->animations.Get()[a];
        const SkeletonData& skeleton = model->skeletons.Get()[animation.skeleton];
        if (animation.trackCount != skeleton.boneCount) {
            std::abort();
        }
        for (uint32_t t = 0; t < animation.trackCount; ++t) {
            const TrackData& track = animation.tracks.Get()[t];
            sum += touch(track.frames.Get(), 4 * size_t{track.keyCount}) +
                   touch(track.rotations.Get(), 16 * size_t{track.keyCount});
        }
        for (uint32_t b = 1; b < skeleton.boneCount; ++b) {
            const int32_t parent = skeleton.bones.Get()[b].parent;
            if (parent < 0 || static_cast<uint32_t>(parent) >= b) {
                std::abort();
            }
        }
    }
    (void)sum;
}

}  // namespace Talvek::Fuzz
