#include "engine/animation/AnimTreeTransitionNode.h"

#include <algorithm>
#include <string>

#include "engine/animation/AnimTreeData.h"

namespace Talvek {

AnimTreeTransitionNode::AnimTreeTransitionNode(AnimTreeNodeData* data) : AnimTreeNode(data) {}

bool AnimTreeTransitionNode::Init() {
    transitionData_ = data_->transition.Get();
    wanted_ = transitionData_->initialChild;
    weights_.assign(data_->childCount, 0.0f);
    startWeights_.assign(data_->childCount, 0.0f);
    // The loader refused initial children beyond the child count.
    weights_[wanted_] = 1.0f;
    if (const auto* entry = Tree()->Getters().Find(Name())) {
        getter_ = entry->value;
    }
    return true;
}

void AnimTreeTransitionNode::Deinit() {
    weights_.clear();
    startWeights_.clear();
}

void AnimTreeTransitionNode::Enter(float weight, float dt) {
    unsigned wanted = 0;
    if (getter_.Bound()) {
        getter_.function(getter_.object, &wanted);
    }
    if (wanted != wanted_) {
        wanted_ = wanted;
        transitioning_ = true;
        elapsed_ = 0.0f;
        startWeights_ = weights_;
    }
    const float duration = transitionData_->duration;
    if (transitioning_ && (duration <= 0.0f || elapsed_ < duration)) {
        // A fade of no length would never move: it switches at once instead.
        float e = 1.0f;
        if (duration > 0.0f) {
            elapsed_ += dt;
            e = std::clamp(elapsed_ / duration, 0.0f, 1.0f);
        }
        for (size_t i = 0; i < weights_.size(); ++i) {
            const float target = i == wanted_ ? 1.0f : 0.0f;
            weights_[i] = startWeights_[i] + (target - startWeights_[i]) * e;
        }
        if (e >= 1.0f) {
            transitioning_ = false;
        }
    }
    // A getter may ask for a child the node lacks: no child then has a target of 1.
    const unsigned count = std::min(ChildCount(), static_cast<unsigned>(weights_.size()));
    for (unsigned i = 0; i < count; ++i) {
        Child(i)->Enter(weights_[i] * weight, dt);
    }
}

}  // namespace Talvek
