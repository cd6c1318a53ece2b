#include "engine/animation/AnimTreeClipNode.h"

#include <string>

#include "engine/animation/AnimTreeData.h"
#include "engine/animation/AnimationController.h"
#include "engine/animation/ClipInstance.h"

namespace Talvek {

AnimTreeClipNode::AnimTreeClipNode(AnimTreeNodeData* data) : AnimTreeNode(data) {}

bool AnimTreeClipNode::Init() {
    clipData_ = data_->clip.Get();
    AnimationController* controller = Tree() != nullptr ? Tree()->Controller() : nullptr;
    if (controller != nullptr) {
        controller->CreateClipInstance(clip_, std::string(clipData_->animation), 0);
    }
    return true;
}

void AnimTreeClipNode::Enter(float weight, float) {
    if (clip_ == nullptr) {
        return;
    }
    const uint8_t flags = clipData_->flags;
    const bool loop = (flags & AnimTreeClipData::Loop) != 0;
    if (weight > 0.0f && Tree()->ReplayAnimation()) {
        clip_->Stop();
        clip_->Play(loop);
    }
    clip_->Weight(weight);
    if (weight == 0.0f && (flags & AnimTreeClipData::StopAtZeroWeight) != 0) {
        clip_->Stop();
    } else if (weight > 0.0f && (flags & AnimTreeClipData::PlayWhenEntered) != 0) {
        if ((flags & AnimTreeClipData::UseFPS) != 0) {
            clip_->FPS(clipData_->fps);
        }
        // Play keeps the frame, so a clip entered every frame keeps running.
        clip_->Play(loop);
    }
}

}  // namespace Talvek
