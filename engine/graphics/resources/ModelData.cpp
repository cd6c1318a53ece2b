#include "engine/graphics/resources/ModelData.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/BakedWalk.h"

namespace Talvek {

namespace {

bool walkSkin(const BakedWalk& walk, MeshData& mesh) {
    SkinData* skin = walk.Link(mesh.skin, 1, "a skin record");
    if (skin == nullptr || !walk.Count(skin->entryCount, ModelData::MaxSkinEntries, "the entry count of a skin") ||
        !walk.Run(skin->fixupCount, 1, 1, "a skin record")) {
        return false;
    }
    return walk.Link(skin->entries, skin->entryCount, "a skin entry table") != nullptr;
}

bool walkMesh(const BakedWalk& walk, MeshData& mesh, const ModelData& model) {
    const char* file = walk.Image().Name().c_str();
    if (!walk.Text(mesh.materialPath, sizeof(mesh.materialPath), "a mesh's material path") ||
        !walk.Count(mesh.vertexCount, ModelData::MaxVertices, "the vertex count of a mesh") ||
        !walk.Count(mesh.indexCount, ModelData::MaxIndices, "the index count of a mesh")) {
        return false;
    }
    if (mesh.vertexCount == 0 || mesh.indexCount == 0 || mesh.indexCount % 3 != 0) {
        Log::Error("%s: mesh \"%.64s\" has %u vertices and %u indices, not a list of triangles", file, mesh.name,
                   mesh.vertexCount, mesh.indexCount);
        return false;
    }
    const bool skinned = mesh.IsSkinned();
    if (skinned && mesh.skeleton >= model.skeletonCount) {
        Log::Error("%s: skinned mesh \"%.64s\" uses skeleton %u of %u", file, mesh.name, mesh.skeleton,
                   model.skeletonCount);
        return false;
    }
    if (!walk.Run(mesh.fixupCount, skinned ? 9 : 8, 9, "a mesh record")) {
        return false;
    }
    const uint32_t v = mesh.vertexCount;
    const uint32_t skinV = skinned ? v : 0;
    uint32_t* indices = nullptr;
    if (walk.Link(mesh.positions, v, "a position array") == nullptr ||
        walk.Link(mesh.uvs, v, "a texture coordinate array") == nullptr ||
        walk.Link(mesh.normals, v, "a third attribute array") == nullptr ||
        walk.Link(mesh.tangents, v, "a fourth attribute array") == nullptr ||
        walk.Link(mesh.binormals, v, "a fifth attribute array") == nullptr ||
        walk.Link(mesh.jointIndices, skinV * 4, "a joint index array") == nullptr ||
        walk.Link(mesh.jointWeights, skinV, "a joint weight array") == nullptr ||
        (indices = walk.Link(mesh.indices, mesh.indexCount, "an index array")) == nullptr) {
        return false;
    }
    if (mesh.fixupCount == 9 && !(skinned ? walkSkin(walk, mesh) : walk.Skip(mesh.skin, "a skin record"))) {
        return false;
    }
    for (uint32_t i = 0; i < mesh.indexCount; ++i) {
        if (indices[i] >= v) {
            Log::Error("%s: index %u of mesh \"%.64s\" names vertex %u of %u", file, i, mesh.name, indices[i], v);
            return false;
        }
    }
    return true;
}

bool walkSkeleton(const BakedWalk& walk, SkeletonData& skeleton) {
    if (skeleton.boneCount == 0 || !walk.Count(skeleton.boneCount, ModelData::MaxBones, "the bone count")) {
        if (skeleton.boneCount == 0) {
            Log::Error("%s: skeleton \"%.64s\" has no bones", walk.Image().Name().c_str(), skeleton.name);
        }
        return false;
    }
    if (!walk.Run(skeleton.fixupCount, 1, 1, "a skeleton record")) {
        return false;
    }
    BoneData* bones = walk.Link(skeleton.bones, skeleton.boneCount, "a bone table");
    if (bones == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < skeleton.boneCount; ++i) {
        if (!walk.Text(bones[i].name, sizeof(bones[i].name), "a bone name")) {
            return false;
        }
        // Poses are built parents first: every bone after the root needs an earlier parent.
        if (i > 0 && (bones[i].parent < 0 || static_cast<uint32_t>(bones[i].parent) >= i)) {
            Log::Error("%s: bone %u \"%.64s\" of skeleton \"%.64s\" has parent %d, not an earlier bone",
                       walk.Image().Name().c_str(), i, bones[i].name, skeleton.name, bones[i].parent);
            return false;
        }
    }
    return true;
}

bool walkTrack(const BakedWalk& walk, TrackData& track) {
    if (track.keyCount == 0 || !walk.Count(track.keyCount, ModelData::MaxKeys, "the key count of a track")) {
        if (track.keyCount == 0) {
            Log::Error("%s: a track of joint %u has no keys", walk.Image().Name().c_str(), track.joint);
        }
        return false;
    }
    const uint32_t n = track.keyCount;
    return walk.Run(track.fixupCount, 4, 4, "a track record") &&
           walk.Link(track.frames, n, "a key frame array") != nullptr &&
           walk.Link(track.translations, n, "a translation array") != nullptr &&
           walk.Link(track.scales, n, "a scale array") != nullptr &&
           walk.Link(track.rotations, n, "a rotation array") != nullptr;
}

bool walkAnimation(const BakedWalk& walk, AnimationData& animation, const ModelData& model,
                   const SkeletonData* skeletons) {
    const char* file = walk.Image().Name().c_str();
    if (!walk.Text(animation.name, sizeof(animation.name), "an animation name")) {
        return false;
    }
    if (animation.skeleton >= model.skeletonCount) {
        Log::Error("%s: animation \"%s\" animates skeleton %u of %u", file, animation.name, animation.skeleton,
                   model.skeletonCount);
        return false;
    }
    // Track i drives bone i: the sampler needs exactly one track per bone.
    const uint32_t bones = skeletons[animation.skeleton].boneCount;
    if (animation.trackCount != bones) {
        Log::Error("%s: animation \"%s\" has %u tracks for the %u bones of its skeleton", file, animation.name,
                   animation.trackCount, bones);
        return false;
    }
    if (!walk.Run(animation.fixupCount, 1, 1, "an animation record")) {
        return false;
    }
    TrackData* tracks = walk.Link(animation.tracks, animation.trackCount, "a track table");
    if (tracks == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < animation.trackCount; ++i) {
        if (!walkTrack(walk, tracks[i])) {
            return false;
        }
    }
    return true;
}

bool walkModel(const BakedWalk& walk) {
    auto* model = walk.Image().Record<ModelData>(0, 1, "the model header");
    if (model == nullptr || !walk.Count(model->meshCount, ModelData::MaxMeshes, "the mesh count") ||
        !walk.Count(model->skeletonCount, ModelData::MaxSkeletons, "the skeleton count") ||
        !walk.Count(model->animationCount, ModelData::MaxAnimations, "the animation count") ||
        !walk.Run(model->fixupCount, 3, 3, "the header")) {
        return false;
    }
    MeshData* meshes = walk.Link(model->meshes, model->meshCount, "the mesh table");
    SkeletonData* skeletons = meshes ? walk.Link(model->skeletons, model->skeletonCount, "the skeleton table") : nullptr;
    AnimationData* animations =
        skeletons ? walk.Link(model->animations, model->animationCount, "the animation table") : nullptr;
    if (animations == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < model->skeletonCount; ++i) {
        if (!walkSkeleton(walk, skeletons[i])) {
            return false;
        }
    }
    for (uint32_t i = 0; i < model->meshCount; ++i) {
        if (!walkMesh(walk, meshes[i], *model)) {
            return false;
        }
    }
    for (uint32_t i = 0; i < model->animationCount; ++i) {
        if (!walkAnimation(walk, animations[i], *model, skeletons)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ModelData::Fixup(BakedImage& image) { return BakedWalk::FixAndCheck(image, walkModel); }

}  // namespace Talvek
