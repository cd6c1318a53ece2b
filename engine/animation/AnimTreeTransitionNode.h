// A node of an AnimTree that cross-fades between its children: each frame it asks its getter
// for the child it should head for (child 0 while no getter is bound) and, when the answer
// changes, blends every child's weight linearly from where it stands to 1 on that child and 0
// on the others over the file's duration. A change in mid-fade starts a new fade from the
// weights reached. Children are entered with their weight times the node's own.
// Threads: the update thread only.
#pragma once

#include <vector>

#include "engine/animation/AnimTreeNode.h"

namespace Talvek {

struct AnimTreeTransitionData;

class AnimTreeTransitionNode : public AnimTreeNode {
public:
    explicit AnimTreeTransitionNode(AnimTreeNodeData* data);

    // Starts settled on the file's initial child and binds the tree's getter of its name.
    bool Init() override;
    // Empties the weights.
    void Deinit() override;
    // Reads the getter, moves the fade by dt (a duration of 0 or less switches at once) and
    // enters every child with its share of the weight.
    void Enter(float weight, float dt) override;
    void ResolveGetter(const AnimTree::Getter& getter) override { getter_ = getter; }

    unsigned WantedChild() const { return wanted_; }
    bool Transitioning() const { return transitioning_; }
    float Elapsed() const { return elapsed_; }
    // One weight per child.
    const std::vector<float>& Weights() const { return weights_; }

private:
    const AnimTreeTransitionData* transitionData_ = nullptr;
    unsigned wanted_ = 0;
    bool transitioning_ = false;
    float elapsed_ = 0.0f;
    std::vector<float> weights_;
    std::vector<float> startWeights_;
    AnimTree::Getter getter_;
};

}  // namespace Talvek
