#include "engine/animation/AnimationController.h"

#include <algorithm>

#include "engine/animation/AnimatedModel.h"

namespace Talvek {

AnimationController::AnimationController(AnimatedModel* model) : model_(model) { initJoints_(); }

AnimationController::~AnimationController() {
    while (ClipInstance* clip = clips_.PopFront()) {
        delete clip;
    }
}

unsigned AnimationController::SkeletonCount() const { return model_->SkeletonCount(); }

void AnimationController::initJoints_() {
    const unsigned skeletons = SkeletonCount();
    weights_.assign(skeletons, 0.0f);
    translations_.resize(skeletons);
    scales_.resize(skeletons);
    rotations_.resize(skeletons);
    joints_.resize(skeletons);
    for (unsigned s = 0; s < skeletons; ++s) {
        const unsigned bones = model_->Skeleton(s).boneCount;
        translations_[s].assign(bones, Vector3());
        scales_[s].assign(bones, Vector3());
        rotations_[s].assign(bones, Vector4());
        joints_[s].assign(bones, Matrix());
    }
}

void AnimationController::AnimationNames(std::vector<std::string>& names, unsigned skeleton) const {
    names.clear();
    for (unsigned i = 0; i < model_->AnimationCount(); ++i) {
        if (model_->Animation(i).skeleton == skeleton) {
            names.emplace_back(model_->Animation(i).name);
        }
    }
}

const Matrix& AnimationController::BoneTransform(const std::string& name, unsigned skeleton) const {
    static const Matrix identity;
    const unsigned joint = model_->BoneId(name, skeleton);
    if (joint == AnimatedModel::NoBone || skeleton >= joints_.size() || joint >= joints_[skeleton].size()) {
        return identity;
    }
    return joints_[skeleton][joint];
}

const AnimationController::FrameEventList& AnimationController::FrameEventCallbacks(unsigned animationId) const {
    static const FrameEventList none;
    const auto* entry = events_.Find(animationId);
    return entry != nullptr ? entry->value : none;
}

void AnimationController::FrameEventCallbacks(unsigned animationId, const FrameEventList& events) {
    auto* entry = events_.Find(animationId);
    if (entry == nullptr) {
        entry = events_.Insert(animationId, events);
    } else {
        entry->value = events;
    }
    std::sort(entry->value.begin(), entry->value.end(),
              [](const FrameEvent& a, const FrameEvent& b) { return a.first < b.first; });
}

void AnimationController::CreateClipInstance(ClipInstance*& clip, const std::string& animationName,
                                             unsigned skeleton) {
    const auto* entry = model_->AnimationNames().Find(animationName);
    if (entry == nullptr) {
        return;
    }
    for (unsigned id : entry->value) {
        if (model_->Animation(id).skeleton == skeleton) {
            clip = new ClipInstance(this, id);
            clips_.PushBack(clip);
            return;
        }
    }
}

void AnimationController::DestroyClipInstance(ClipInstance*& clip) {
    if (clip == nullptr) {
        return;
    }
    clips_.Remove(clip);
    delete clip;
    clip = nullptr;
}

void AnimationController::Update(float dt) {
    std::fill(weights_.begin(), weights_.end(), 0.0f);
    for (ClipInstance* clip : clips_) {
        clip->Update(dt);
    }
    updateJointTransforms_();
}

void AnimationController::updateJointTransforms_() {
    for (size_t s = 0; s < joints_.size(); ++s) {
        const BoneData* bones = model_->Skeleton(static_cast<unsigned>(s)).bones.Get();
        for (size_t k = 0; k < joints_[s].size(); ++k) {
            // The quaternion is used as stored, without normalising.
            Matrix local = Matrix::RotationQuaternion(rotations_[s][k]);
            const Vector3& scale = scales_[s][k];
            const Vector3& t = translations_[s][k];
            for (int r = 0; r < 3; ++r) {
                local[r][0] *= scale.x;
                local[r][1] *= scale.y;
                local[r][2] *= scale.z;
            }
            local[0][3] = t.x;
            local[1][3] = t.y;
            local[2][3] = t.z;
            // Parents come first (the loader checked it), so the parent's matrix is ready.
            joints_[s][k] = k == 0 ? local : joints_[s][static_cast<size_t>(bones[k].parent)] * local;
        }
    }
}

}  // namespace Talvek
