// The control flow of behaviour trees. A selector runs its children in order until one
// neither fails (2) nor errs (3) and returns that last result; a sequence runs them while
// they succeed (1). The random composites first redraw their order at every Reset from one
// weight per child: the selector moves one weighted pick to the front, the sequence draws a
// whole weighted permutation; each weight travels with its child through every change of
// the list. All draws come from the engine's shared generator. Update thread only.
#pragma once

#include <vector>

#include "game/ai/BehaviorTreeNode.h"

namespace Quillmoor {

class SelectorNode : public BehaviorTreeNodeWithChildren {
public:
    SelectorNode() : BehaviorTreeNodeWithChildren(KindSelector) {}
    // Status 0, then every child reset in order.
    void Reset() override;
    // 1 without children; otherwise runs children while the result is 2 or 3 and returns the
    // last result. The selector's own status stays as Reset left it.
    int Execute(float dt) override;
    void Save(Talvek::FileObjectSubNode& node) override { saveTyped_(node, "Selector"); }

protected:
    explicit SelectorNode(NodeKind kind) : BehaviorTreeNodeWithChildren(kind) {}
};

class SequenceNode : public BehaviorTreeNodeWithChildren {
public:
    SequenceNode() : BehaviorTreeNodeWithChildren(KindSequence) {}
    // Status 0, then every child reset in order.
    void Reset() override;
    // Runs children while they return 1, storing each result as status; returns the first
    // other result, or 1.
    int Execute(float dt) override;
    void Save(Talvek::FileObjectSubNode& node) override { saveTyped_(node, "Sequence"); }

protected:
    explicit SequenceNode(NodeKind kind) : BehaviorTreeNodeWithChildren(kind) {}
};

// A composite with one weight per child, kept beside its child: an added child weighs 1.0,
// a removed one takes its weight with it. Weights load from "Probabilities" (elements of
// "Index" and "Probability"; an index past the children is ignored; negative or non-finite
// weights count as 0) and are saved there as elements named ElementName.
template <class Composite>
class WeightedComposite : public Composite {
public:
    explicit WeightedComposite(NodeKind kind) : Composite(kind) {}

    void AddChild(BehaviorTreeNode* child, int index) override;
    void RemoveChild(int index) override;
    BehaviorTreeNode* DetachChild(int index) override;
    void ClearChildren() override;
    // Swaps the children and their weights.
    bool MoveChildDown(int index) override;
    // Swaps the children at index and index - 1 with their weights; false out of range.
    bool MoveWeightedChildUp(int index);

    void Load(const Talvek::FileObjectSubNode& node) override;

    const std::vector<float>& Weights() const { return weights_; }
    // Sets the weight of the child at that position (out of range: nothing).
    void Weight(unsigned position, float weight);

protected:
    void saveWeighted_(Talvek::FileObjectSubNode& node, const char* type, const char* element);
    // The weights added in list order.
    float sum_() const;

    std::vector<float> weights_;
};

class RandomSelectorNode : public WeightedComposite<SelectorNode> {
public:
    RandomSelectorNode() : WeightedComposite<SelectorNode>(KindRandomSelector) {}
    // Resets every child, then draws r in [0, sum of weights] and swaps the first child whose
    // running weight reaches r to the front (with its weight).
    void Reset() override;
    // The draw of Reset alone, the children left as they are.
    void Draw();
    void Save(Talvek::FileObjectSubNode& node) override { saveWeighted_(node, "RandomSelector", "WakeUpPimbly"); }
};

class RandomSequenceNode : public WeightedComposite<SequenceNode> {
public:
    RandomSequenceNode() : WeightedComposite<SequenceNode>(KindRandomSequence) {}
    // Resets every child, then rebuilds the order as a weighted random permutation. A draw
    // that picks nothing (all remaining weights 0 after rounding) is tried at most 16 times,
    // then the last remaining child is taken.
    void Reset() override;
    // The draw of Reset alone, the children left as they are.
    void Draw();
    void Save(Talvek::FileObjectSubNode& node) override { saveWeighted_(node, "RandomSequence", "lol"); }
};

}  // namespace Quillmoor
