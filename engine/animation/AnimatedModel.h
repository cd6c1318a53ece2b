// What an animation controller needs of a model: its skeletons, its clips and the names that
// find them. The graphics model implements it, so animation never includes graphics.
// The model owns the records; they stay valid while it is loaded. Read-only: any thread that
// may read the model.
#pragma once

#include <string>
#include <vector>

#include "engine/animation/AnimationData.h"
#include "engine/foundation/templates/HashTable.h"

namespace Talvek {

class AnimatedModel {
public:
    using AnimationNameTable = HashTable<std::string, std::vector<unsigned>>;

    static constexpr unsigned NoBone = 0xFFFFFFFFu;

    virtual ~AnimatedModel() = default;

    // The number of skeletons; 0 before the model is loaded.
    virtual unsigned SkeletonCount() const = 0;
    // A skeleton's record (index unchecked).
    virtual const SkeletonData& Skeleton(unsigned i) const = 0;
    // The number of clips; 0 before the model is loaded.
    virtual unsigned AnimationCount() const = 0;
    // A clip's record (index unchecked).
    virtual const AnimationData& Animation(unsigned i) const = 0;
    // Clip name -> the indices of the clips of that name, one per skeleton that has it.
    virtual const AnimationNameTable& AnimationNames() const = 0;
    // The bone's index in the skeleton, or NoBone for an unknown name or skeleton.
    virtual unsigned BoneId(const std::string& name, unsigned skeleton) const = 0;
};

}  // namespace Talvek
