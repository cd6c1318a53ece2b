#include "engine/animation/ClipInstance.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationController.h"
#include "engine/animation/AnimatedModel.h"

namespace Talvek {

ClipInstance::ClipInstance() = default;

ClipInstance::ClipInstance(AnimationController* controller, unsigned animationId)
    : controller_(controller), animationId_(animationId), weight_(1.0f), looping_(true) {
    const AnimationData& animation = animation_();
    const unsigned joints = skeleton_().boneCount;
    fps_ = static_cast<float>(animation.fps);
    mask_.resize(joints);
    for (unsigned i = 0; i < joints; ++i) {
        mask_[i] = i;
    }
    keyCursors_.assign(joints, 0);
    translations_.assign(joints, Vector3());
    scales_.assign(joints, Vector3());
    rotations_.assign(joints, Vector4());
    if (animation.frameCount > 0) {
        const TrackData* tracks = animation.tracks.Get();
        for (unsigned t = 0; t < animation.trackCount; ++t) {
            const unsigned joint = tracks[t].joint;
            if (joint < joints) {
                translations_[joint] = tracks[t].translations.Get()[0];
                scales_[joint] = tracks[t].scales.Get()[0];
                rotations_[joint] = tracks[t].rotations.Get()[0];
            }
        }
    }
}

ClipInstance::ClipInstance(const ClipInstance& other)
    : controller_(other.controller_),
      animationId_(other.animationId_),
      mask_(other.mask_),
      playing_(other.playing_),
      weight_(other.weight_),
      frame_(other.frame_),
      fps_(other.fps_),
      looping_(other.looping_),
      eventCursor_(other.eventCursor_),
      keyCursors_(other.keyCursors_),
      translations_(other.translations_),
      scales_(other.scales_),
      rotations_(other.rotations_) {}

ClipInstance& ClipInstance::operator=(const ClipInstance& other) {
    // The list links stay: a copy takes the clip's state, not its place in a list.
    controller_ = other.controller_;
    animationId_ = other.animationId_;
    mask_ = other.mask_;
    playing_ = other.playing_;
    weight_ = other.weight_;
    frame_ = other.frame_;
    fps_ = other.fps_;
    looping_ = other.looping_;
    eventCursor_ = other.eventCursor_;
    keyCursors_ = other.keyCursors_;
    translations_ = other.translations_;
    scales_ = other.scales_;
    rotations_ = other.rotations_;
    return *this;
}

const AnimatedModel* ClipInstance::model_() const { return controller_->GetModel(); }
const AnimationData& ClipInstance::animation_() const { return model_()->Animation(animationId_); }
const SkeletonData& ClipInstance::skeleton_() const { return model_()->Skeleton(animation_().skeleton); }

unsigned ClipInstance::FrameCount() const { return animation_().frameCount; }

void ClipInstance::Frame(float frame) {
    frame_ = frame;
    updateJoints_();
}

float ClipInstance::NormalizedTime() const { return frame_ / static_cast<float>(FrameCount()); }

void ClipInstance::NormalizedTime(float t) { Frame(t * static_cast<float>(FrameCount())); }

void ClipInstance::Play(bool loop) {
    playing_ = true;
    looping_ = loop;
}

void ClipInstance::Stop() {
    const auto& events = controller_->FrameEventCallbacks(animationId_);
    for (size_t i = eventCursor_; i < events.size(); ++i) {
        const auto& [callback, skipOnStop] = events[i].second;
        if (!skipOnStop && !callback.Empty()) {
            callback(nullptr);
        }
    }
    eventCursor_ = 0;
    playing_ = false;
    frame_ = 0.0f;
    std::fill(keyCursors_.begin(), keyCursors_.end(), 0u);
}

void ClipInstance::Update(float dt) {
    if (playing_) {
        frame_ += fps_ * dt;
        const auto& events = controller_->FrameEventCallbacks(animationId_);
        while (eventCursor_ < events.size() && frame_ > events[eventCursor_].first) {
            const auto& callback = events[eventCursor_].second.first;
            ++eventCursor_;
            if (!callback.Empty()) {
                callback(nullptr);
            }
        }
        const float last = static_cast<float>(FrameCount()) - 1.0f;
        if (frame_ > last) {
            if (!looping_) {
                playing_ = false;
                frame_ = std::max(last, 0.0f);
            } else if (last <= 0.0f) {
                // A clip of one frame (or none) has no period to wrap by: it stays on frame 0.
                eventCursor_ = 0;
                frame_ = 0.0f;
            } else {
                // Periods of frame count - 1 frames: the last key frame is the first again.
                eventCursor_ = 0;
                frame_ -= last * std::ceil((frame_ - last) / last);
                while (frame_ > last) {
                    frame_ -= last;
                }
            }
        }
        updateJoints_();
    }
    blendJoints_();
}

void ClipInstance::updateJoints_() {
    const AnimationData& animation = animation_();
    const TrackData* tracks = animation.tracks.Get();
    const unsigned joints = std::min<unsigned>(animation.trackCount, static_cast<unsigned>(keyCursors_.size()));
    for (unsigned i = 0; i < joints; ++i) {
        const TrackData& track = tracks[i];
        const uint32_t* frames = track.frames.Get();
        const unsigned keys = track.keyCount;
        unsigned c = keyCursors_[i];
        if (c >= keys || static_cast<float>(frames[c]) > frame_) {
            c = 0;
        }
        unsigned k = c;
        while (k < keys && frame_ > static_cast<float>(frames[k])) {
            ++k;
        }
        unsigned p;
        float t;
        if (k == keys) {
            // Past the last key (normalised time 1, or a clip whose keys end early): the
            // search stops there and the pose is the last key's.
            k = p = keys - 1;
            t = 0.0f;
        } else {
            p = k > c ? k - 1 : k;
            const float span = frames[k] == frames[p] ? 1.0f : static_cast<float>(frames[k] - frames[p]);
            t = (frame_ - static_cast<float>(frames[p])) / span;
        }
        keyCursors_[i] = p;
        const Vector3* translations = track.translations.Get();
        const Vector3* scales = track.scales.Get();
        translations_[i] = translations[p] + (translations[k] - translations[p]) * t;
        scales_[i] = scales[p] + (scales[k] - scales[p]) * t;
        rotations_[i] = Vector4::Slerp(track.rotations.Get()[p], track.rotations.Get()[k], t);
    }
}

void ClipInstance::blendJoints_() {
    const unsigned skeleton = animation_().skeleton;
    float& running = controller_->weights_[skeleton];
    running += weight_;
    const float b = running == 0.0f ? 0.0f : weight_ / running;
    auto& translations = controller_->translations_[skeleton];
    auto& scales = controller_->scales_[skeleton];
    auto& rotations = controller_->rotations_[skeleton];
    for (unsigned j : mask_) {
        // A mask entry past the skeleton is skipped rather than written past the pose.
        if (j >= translations.size() || j >= translations_.size()) {
            continue;
        }
        translations[j] += (translations_[j] - translations[j]) * b;
        scales[j] += (scales_[j] - scales[j]) * b;
        rotations[j] = Vector4::Slerp(rotations[j], rotations_[j], b);
    }
}

void ClipInstance::AddBone(unsigned joint) {
    mask_.push_back(joint);
    std::sort(mask_.begin(), mask_.end());
    mask_.erase(std::unique(mask_.begin(), mask_.end()), mask_.end());
}

void ClipInstance::RemoveBone(unsigned joint) {
    const auto it = std::find(mask_.begin(), mask_.end(), joint);
    if (it == mask_.end()) {
        return;
    }
    *it = mask_.back();
    mask_.pop_back();
}

std::vector<unsigned> ClipInstance::subtree_(unsigned joint) const {
    const SkeletonData& skeleton = skeleton_();
    const BoneData* bones = skeleton.bones.Get();
    std::vector<unsigned> found;
    std::vector<unsigned> stack = {joint};
    for (unsigned j = joint + 1; j < skeleton.boneCount && !stack.empty(); ++j) {
        while (!stack.empty() && static_cast<int32_t>(stack.back()) != bones[j].parent) {
            stack.pop_back();
        }
        if (stack.empty()) {
            break;
        }
        found.push_back(j);
        stack.push_back(j);
    }
    return found;
}

void ClipInstance::AddBonesFromHierarchy(unsigned joint) {
    mask_.push_back(joint);
    for (unsigned j : subtree_(joint)) {
        mask_.push_back(j);
    }
    std::sort(mask_.begin(), mask_.end());
    mask_.erase(std::unique(mask_.begin(), mask_.end()), mask_.end());
}

void ClipInstance::RemoveBonesFromHierarchy(unsigned joint) {
    RemoveBone(joint);
    for (unsigned j : subtree_(joint)) {
        RemoveBone(j);
    }
}

template <class Op>
void ClipInstance::withBone_(const std::string& name, Op op) {
    if (const unsigned joint = model_()->BoneId(name, 0); joint != AnimatedModel::NoBone) {
        op(joint);
    }
}

void ClipInstance::AddBone(const std::string& name) {
    withBone_(name, [this](unsigned joint) { AddBone(joint); });
}
void ClipInstance::RemoveBone(const std::string& name) {
    withBone_(name, [this](unsigned joint) { RemoveBone(joint); });
}
void ClipInstance::AddBonesFromHierarchy(const std::string& name) {
    withBone_(name, [this](unsigned joint) { AddBonesFromHierarchy(joint); });
}
void ClipInstance::RemoveBonesFromHierarchy(const std::string& name) {
    withBone_(name, [this](unsigned joint) { RemoveBonesFromHierarchy(joint); });
}

}  // namespace Talvek
