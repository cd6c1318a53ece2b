// A leaf of an AnimTree that drives one clip of the tree's controller: the weight it is
// entered with becomes the clip's weight, and its flags say whether entering plays the clip
// (looping or not, at the file's speed or the animation's) and whether weight 0 stops it.
// The clip is made when the node initialises and stays in the controller after the node goes.
// Threads: the update thread only.
#pragma once

#include "engine/animation/AnimTreeNode.h"

namespace Talvek {

class ClipInstance;
struct AnimTreeClipData;

class AnimTreeClipNode : public AnimTreeNode {
public:
    explicit AnimTreeClipNode(AnimTreeNodeData* data);

    // Creates the clip of the named animation in skeleton 0; a name the model lacks leaves
    // the node without a clip.
    bool Init() override;
    // Restarts the clip when the tree's replay flag is set and the weight is above 0, gives
    // it the weight, then stops it at weight 0 (stop flag) or plays it above 0 (play flag).
    // Does nothing without a clip.
    void Enter(float weight, float dt) override;

    ClipInstance* Clip() const { return clip_; }

private:
    const AnimTreeClipData* clipData_ = nullptr;
    ClipInstance* clip_ = nullptr;
};

}  // namespace Talvek
