// Builds small baked models in memory for the animation and model tests: skeletons by their
// parent lists and animations by their key tracks, no meshes. Loads them into a Model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/resources/Model.h"
#include "engine/graphics/resources/ModelData.h"
#include "tools/bakers/ImageWriter.h"

namespace Talvek::Test {

struct TrackKeys {
    std::vector<uint32_t> frames;
    std::vector<Vector3> translations;
    std::vector<Vector4> rotations;
    std::vector<Vector3> scales;   // ones when empty
};

struct AnimationSpec {
    std::string name;
    uint32_t skeleton = 0;
    uint32_t frameCount = 30;
    uint32_t fps = 30;
    std::vector<TrackKeys> tracks;   // one per bone
};

struct SkeletonSpec {
    std::vector<int32_t> parents;    // -1 for the root
    std::vector<std::string> names;  // "B<i>" when empty
};

// A track of one key holding the translation and rotation.
inline TrackKeys Still(const Vector3& t, const Vector4& q = {0, 0, 0, 1}) { return {{0}, {t}, {q}, {}}; }
// A track moving linearly from a to b over frames 0 to last.
inline TrackKeys Slide(const Vector3& a, const Vector3& b, uint32_t last) {
    return {{0, last}, {a, b}, {{0, 0, 0, 1}, {0, 0, 0, 1}}, {}};
}

inline std::vector<char> MakeModelImage(const std::vector<SkeletonSpec>& skeletons,
                                        const std::vector<AnimationSpec>& animations) {
    Bake::ImageWriter image;
    const uint32_t header = image.Add<ModelData>();
    const uint32_t meshTable = image.Add<MeshData>(0);
    const uint32_t skeletonTable = image.Add<SkeletonData>(static_cast<uint32_t>(skeletons.size()));
    const uint32_t animationTable = image.Add<AnimationData>(static_cast<uint32_t>(animations.size()));
    for (size_t s = 0; s < skeletons.size(); ++s) {
        const auto count = static_cast<uint32_t>(skeletons[s].parents.size());
        const uint32_t bones = image.Add<BoneData>(count);
        for (uint32_t b = 0; b < count; ++b) {
            auto* bone = image.At<BoneData>(bones + b * sizeof(BoneData));
            std::string name = "B";
            name = skeletons[s].names.empty() ? name.append(std::to_string(b)) : skeletons[s].names[b];
            Bake::CopyText(bone->name, sizeof(bone->name), name);
            bone->parent = skeletons[s].parents[b];
        }
        const uint32_t record = skeletonTable + static_cast<uint32_t>(s * sizeof(SkeletonData));
        image.At<SkeletonData>(record)->boneCount = count;
        image.At<SkeletonData>(record)->fixupCount = 1;
        image.Point(record, &SkeletonData::bones, bones);
    }
    for (size_t a = 0; a < animations.size(); ++a) {
        const AnimationSpec& desc = animations[a];
        const auto trackCount = static_cast<uint32_t>(desc.tracks.size());
        const uint32_t tracks = image.Add<TrackData>(trackCount);
        for (uint32_t t = 0; t < trackCount; ++t) {
            TrackKeys keys = desc.tracks[t];
            if (keys.scales.empty()) {
                keys.scales.assign(keys.frames.size(), Vector3(1, 1, 1));
            }
            const uint32_t at = tracks + t * sizeof(TrackData);
            const uint32_t frames = image.AddArray(keys.frames), translations = image.AddArray(keys.translations);
            const uint32_t scales = image.AddArray(keys.scales), rotations = image.AddArray(keys.rotations);
            image.At<TrackData>(at)->joint = t;
            image.At<TrackData>(at)->keyCount = static_cast<uint32_t>(keys.frames.size());
            image.At<TrackData>(at)->fixupCount = 4;
            image.Point(at, &TrackData::frames, frames);
            image.Point(at, &TrackData::translations, translations);
            image.Point(at, &TrackData::scales, scales);
            image.Point(at, &TrackData::rotations, rotations);
        }
        const uint32_t record = animationTable + static_cast<uint32_t>(a * sizeof(AnimationData));
        auto* data = image.At<AnimationData>(record);
        Bake::CopyText(data->name, sizeof(data->name), desc.name);
        data->skeleton = desc.skeleton;
        data->frameCount = desc.frameCount;
        data->fps = desc.fps;
        data->trackCount = trackCount;
        data->fixupCount = 1;
        image.Point(record, &AnimationData::tracks, tracks);
    }
    auto* model = image.At<ModelData>(header);
    model->skeletonCount = static_cast<uint32_t>(skeletons.size());
    model->animationCount = static_cast<uint32_t>(animations.size());
    model->fixupCount = 3;
    image.Point(header, &ModelData::meshes, meshTable);
    image.Point(header, &ModelData::skeletons, skeletonTable);
    image.Point(header, &ModelData::animations, animationTable);
    return image.Bytes();
}

// Reads an image into a model (file stage only); false when the model refuses it.
inline bool LoadModelImage(Model& model, std::vector<char> bytes, const std::string& name = "test.sbm") {
    DataLocation location(bytes.data(), static_cast<unsigned>(bytes.size()), name, false);
    return model.InitFile(location);
}

}  // namespace Talvek::Test
