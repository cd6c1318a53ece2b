// The baked records animation plays from: skeletons with their bones (parents before
// children) and clips with one key track per bone. They sit inside a baked model (".sbm",
// see engine/graphics/resources/ModelData.h), which checks and fixes them up with the rest of
// the image. Little-endian; pointer fields are BakedPtr. Read-only once fixed up: any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/data/BakedPtr.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek {

struct BoneData {
    static constexpr int32_t NoParent = -1;

    char name[64];
    int32_t parent;   // a smaller bone index; the root's is ignored
};

struct SkeletonData {
    char name[64];
    uint32_t boneCount;
    uint32_t fixupCount;
    BakedPtr<BoneData> bones;
};

struct TrackData {
    uint32_t joint;
    uint32_t keyCount;
    uint32_t fixupCount;
    BakedPtr<uint32_t> frames;        // key frame numbers, ascending
    BakedPtr<Vector3> translations;
    BakedPtr<Vector3> scales;
    BakedPtr<Vector4> rotations;      // quaternions x, y, z, w
};

struct AnimationData {
    char name[64];
    uint32_t skeleton;
    uint32_t frameCount;
    uint32_t fps;
    uint32_t trackCount;              // one per bone of the skeleton, in bone order
    uint32_t fixupCount;
    BakedPtr<TrackData> tracks;
};

static_assert(sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(sizeof(BoneData) == 68 && sizeof(SkeletonData) == 76 && offsetof(SkeletonData, bones) == 72);
static_assert(sizeof(TrackData) == 28 && offsetof(TrackData, frames) == 12);
static_assert(sizeof(AnimationData) == 88 && offsetof(AnimationData, trackCount) == 76);

}  // namespace Talvek
