// The records of a baked model (".sbm"): meshes with their vertex arrays, indices, material
// path and skin; its skeletons and animations are animation's records
// (engine/animation/AnimationData.h), checked and fixed up here with the rest of the image.
// Little-endian; pointer fields are BakedPtr (file offsets until fixed up). Images belong to
// one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/animation/AnimationData.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/BakedPtr.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek {

struct SkinEntryData {
    uint32_t joint;
    Matrix bind;
};

struct SkinData {
    uint32_t entryCount;
    uint32_t fixupCount;
    BakedPtr<SkinEntryData> entries;
};

struct MeshData {
    static constexpr uint8_t Skinned = 0x40;

    bool IsSkinned() const { return (flags & Skinned) != 0; }

    char name[64];
    uint8_t flags;
    char materialPath[131];
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t skeleton;
    uint32_t fixupCount;
    BakedPtr<Vector3> positions;
    BakedPtr<Vector2> uvs;
    BakedPtr<Vector3> normals;
    BakedPtr<Vector3> tangents;
    BakedPtr<Vector3> binormals;
    BakedPtr<uint32_t> jointIndices;  // four per vertex, the low 8 bits used
    BakedPtr<Vector4> jointWeights;
    BakedPtr<uint32_t> indices;       // a triangle list
    BakedPtr<SkinData> skin;
};

struct ModelData {
    // Larger counts mark a damaged file.
    static constexpr uint32_t MaxMeshes = 1024;
    static constexpr uint32_t MaxSkeletons = 64;
    static constexpr uint32_t MaxAnimations = 4096;
    static constexpr uint32_t MaxBones = 1024;
    static constexpr uint32_t MaxKeys = 1u << 20;
    static constexpr uint32_t MaxVertices = 1u << 24;
    static constexpr uint32_t MaxIndices = 1u << 26;
    static constexpr uint32_t MaxSkinEntries = 4096;

    // Checks every count, text field, offset, index and parent of a freshly loaded image and
    // fixes its pointer runs. False, logged with the image's name and the fault, when the
    // image is damaged; it must then not be used.
    [[nodiscard]] static bool Fixup(BakedImage& image);

    char name[64];
    uint32_t meshCount;
    uint32_t skeletonCount;
    uint32_t animationCount;
    uint32_t unused;
    Vector3 corner1;
    Vector3 corner2;
    uint32_t fixupCount;
    BakedPtr<MeshData> meshes;
    BakedPtr<SkeletonData> skeletons;
    BakedPtr<AnimationData> animations;
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16 && sizeof(Matrix) == 64);
static_assert(sizeof(SkinEntryData) == 68 && sizeof(SkinData) == 12);
static_assert(sizeof(MeshData) == 248 && offsetof(MeshData, vertexCount) == 196 && offsetof(MeshData, positions) == 212);
static_assert(sizeof(ModelData) == 120 && offsetof(ModelData, corner1) == 80 && offsetof(ModelData, meshes) == 108);

}  // namespace Talvek
