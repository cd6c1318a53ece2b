#include "engine/animation/AnimTreeBlendNode.h"

#include "engine/animation/AnimTreeData.h"

namespace Talvek {

bool AnimTreeBlendNode::Init() {
    blendData_ = data_->blend.Get();
    return true;
}

void AnimTreeBlendNode::Enter(float, float) {}

}  // namespace Talvek
