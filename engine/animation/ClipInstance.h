// One playing animation of a controller: its frame, speed, weight, loop flag and bone mask,
// and its own sampled local pose, which it blends into the controller's pose by its weight.
// Key cursors keep forward play searching only from the last key reached.
// Threads: the update thread only, as its controller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek {

class AnimationController;
class AnimatedModel;
struct AnimationData;
struct SkeletonData;

class ClipInstance {
public:
    // The empty clip: animation 0, weight 0, 24 frames a second, not playing, not looping.
    ClipInstance();
    // A clip of the animation at frame 0 (weight 1, the animation's speed, looping, not
    // playing, every joint in the mask), posed at the first key of each track.
    ClipInstance(AnimationController* controller, unsigned animationId);
    ClipInstance(const ClipInstance& other);
    ClipInstance& operator=(const ClipInstance& other);

    unsigned AnimationId() const { return animationId_; }
    float Weight() const { return weight_; }
    void Weight(float weight) { weight_ = weight; }
    float FPS() const { return fps_; }
    void FPS(float fps) { fps_ = fps; }
    float Frame() const { return frame_; }
    // Moves to the frame and resamples the pose at once (no events, no blend).
    void Frame(float frame);
    unsigned FrameCount() const;
    // The frame as a share of the frame count, and its setter (resamples at once).
    float NormalizedTime() const;
    void NormalizedTime(float t);
    bool Playing() const { return playing_; }
    bool Looping() const { return looping_; }

    // Plays from the current frame, so Play after Pause resumes.
    void Play(bool loop);
    void Pause() { playing_ = false; }
    // Fires the events not yet passed (except those marked to skip on stop) and rewinds to
    // frame 0 without resampling.
    void Stop();

    const std::vector<unsigned>& BoneMask() const { return mask_; }
    void BoneMask(const std::vector<unsigned>& mask) { mask_ = mask; }
    void ClearBoneMask() { mask_.clear(); }
    // Adds the joint, keeping the mask sorted without duplicates.
    void AddBone(unsigned joint);
    // Removes one occurrence (swapped with the last entry); absent joints change nothing.
    void RemoveBone(unsigned joint);
    // The joint and every joint of its subtree.
    void AddBonesFromHierarchy(unsigned joint);
    void RemoveBonesFromHierarchy(unsigned joint);
    // The same by name in the model's first skeleton; unknown names change nothing.
    void AddBone(const std::string& name);
    void RemoveBone(const std::string& name);
    void AddBonesFromHierarchy(const std::string& name);
    void RemoveBonesFromHierarchy(const std::string& name);

    // Advances by dt seconds when playing (firing passed events, wrapping or stopping at the
    // last frame) and blends the pose into the controller either way.
    void Update(float dt);

    const std::vector<Vector3>& Translations() const { return translations_; }
    const std::vector<Vector3>& Scales() const { return scales_; }
    const std::vector<Vector4>& Rotations() const { return rotations_; }

    // Links of the controller's clip list.
    ClipInstance* next_ = nullptr;
    ClipInstance* prev_ = nullptr;

private:
    const AnimatedModel* model_() const;
    const AnimationData& animation_() const;
    const SkeletonData& skeleton_() const;
    void updateJoints_();
    void blendJoints_();
    // The joints after the given one that belong to its subtree, in index order.
    std::vector<unsigned> subtree_(unsigned joint) const;
    // Runs op on the joint of the name in the first skeleton; nothing for an unknown name.
    template <class Op>
    void withBone_(const std::string& name, Op op);

    AnimationController* controller_ = nullptr;
    unsigned animationId_ = 0;
    std::vector<unsigned> mask_;
    bool playing_ = false;
    float weight_ = 0.0f;
    float frame_ = 0.0f;
    float fps_ = 24.0f;
    bool looping_ = false;
    unsigned eventCursor_ = 0;
    std::vector<unsigned> keyCursors_;
    std::vector<Vector3> translations_;
    std::vector<Vector3> scales_;
    std::vector<Vector4> rotations_;
};

}  // namespace Talvek
