// The animation state of one model: its clip instances, the pose they blend into per
// skeleton (local translations, rotations and scales), and one model-space matrix per joint
// that the skinned draw and attachments read. Frame-event callbacks are kept per animation,
// sorted by time, and fired by the clips as their frames pass them.
// Threads: the update thread only. The model must outlive the controller.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/ClipInstance.h"
#include "engine/foundation/templates/DelegateEx.h"
#include "engine/foundation/templates/HashTable.h"
#include "engine/foundation/templates/IntrusiveList.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek {

class AnimatedModel;

class AnimationController {
public:
    // {time in frames, {callback, skip when the clip is stopped}}.
    using FrameEvent = std::pair<float, std::pair<DelegateEx<void*, void>, bool>>;
    using FrameEventList = std::vector<FrameEvent>;
    using ClipList = IntrusiveList<ClipInstance, TALVEK_IL_OFFSET(ClipInstance, next_), TALVEK_IL_OFFSET(ClipInstance, prev_)>;

    // Sizes the pose of every skeleton of the model (which has at least one).
    explicit AnimationController(AnimatedModel* model);
    // Destroys every clip instance.
    ~AnimationController();
    AnimationController(const AnimationController&) = delete;
    AnimationController& operator=(const AnimationController&) = delete;

    const AnimatedModel* GetModel() const { return model_; }
    unsigned SkeletonCount() const;
    // The names of the skeleton's animations, in file order.
    void AnimationNames(std::vector<std::string>& names, unsigned skeleton) const;

    // A joint's model-space matrix (indices unchecked).
    const Matrix& BoneTransform(unsigned joint, unsigned skeleton) const { return joints_[skeleton][joint]; }
    // By name in the skeleton; the identity for an unknown name.
    const Matrix& BoneTransform(const std::string& name, unsigned skeleton) const;
    // Every joint matrix of a skeleton, in bone order.
    const std::vector<Matrix>& JointMatrices(unsigned skeleton) const { return joints_[skeleton]; }

    // The blended pose of a skeleton.
    const std::vector<Vector3>& Translations(unsigned skeleton) const { return translations_[skeleton]; }
    const std::vector<Vector3>& Scales(unsigned skeleton) const { return scales_[skeleton]; }
    const std::vector<Vector4>& Rotations(unsigned skeleton) const { return rotations_[skeleton]; }
    float RunningWeight(unsigned skeleton) const { return weights_[skeleton]; }

    // The animation's events, or an empty list.
    const FrameEventList& FrameEventCallbacks(unsigned animationId) const;
    // Stores a copy of the list for the animation, sorted by time.
    void FrameEventCallbacks(unsigned animationId, const FrameEventList& events);

    const ClipList& ClipInstances() const { return clips_; }
    // A clip of the first animation of the name that belongs to the skeleton, appended to the
    // clip list; clip stays as it was when there is none.
    void CreateClipInstance(ClipInstance*& clip, const std::string& animationName, unsigned skeleton);
    void DestroyClipInstance(ClipInstance*& clip);

    // Zeroes the running weights, updates every clip in list order, then rebuilds the joint
    // matrices, parents first.
    void Update(float dt);

private:
    friend class ClipInstance;

    static uint32_t idHash_(const unsigned& id, uint32_t buckets) { return id % buckets; }

    void initJoints_();
    void updateJointTransforms_();

    AnimatedModel* model_;
    std::vector<float> weights_;
    std::vector<std::vector<Vector3>> translations_;
    std::vector<std::vector<Vector3>> scales_;
    std::vector<std::vector<Vector4>> rotations_;
    std::vector<std::vector<Matrix>> joints_;
    ClipList clips_;
    HashTable<unsigned, FrameEventList, &AnimationController::idHash_> events_{20};
};

}  // namespace Talvek
