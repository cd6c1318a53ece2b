// A node of an AnimTree that holds children without driving them: entering it does nothing,
// so the clips below it keep the weights they last received. Threads: the update thread only.
#pragma once

#include "engine/animation/AnimTreeNode.h"

namespace Talvek {

struct AnimTreeBlendData;

class AnimTreeBlendNode : public AnimTreeNode {
public:
    explicit AnimTreeBlendNode(AnimTreeNodeData* data) : AnimTreeNode(data) {}

    // Keeps the blend record (which nothing reads yet).
    bool Init() override;
    // Nothing: the children are not entered.
    void Enter(float weight, float dt) override;

private:
    const AnimTreeBlendData* blendData_ = nullptr;
};

}  // namespace Talvek
