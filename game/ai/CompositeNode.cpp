/*
 * Runs children in order until one decides the result, and lets the random variants reorder them
 * by weight at each reset. A selector stops at the first child that neither fails nor errs, a
 * sequence at the first that does not succeed. WeightedComposite keeps weights_ parallel to
 * children_, so operations that move or remove a child treat its weight alike. Reset handles the
 * children first and then calls Draw, which RunFrame can also reach without resetting the whole
 * tree.
 */
#include "game/ai/CompositeNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/foundation/data/FileSubNode.h"
#include "engine/foundation/math/Math.h"

namespace Quillmoor {

namespace {

// Random composites below draw during this loop, before the node that called it. The redraw in
// BehaviorTree.cpp follows the same order, which keeps the sequence of random numbers the same.
void resetAll(const std::vector<BehaviorTreeNode*>& children) {
    for (BehaviorTreeNode* child : children) {
        child->Reset();
    }
}

// A weight as the draws can use it: negative or not finite counts as 0.
float usableWeight(float weight) { return std::isfinite(weight) && weight > 0 ? weight : 0.0f; }

// The first position whose running weight brings a draw over [0, sum] to 0 or below, or
// count when float rounding leaves the draw above 0 after the last weight.
std::size_t drawPosition(const std::vector<float>& weights, float sum) {
    // With weights 1, 2, 1 and a draw of 2.5, the remainder goes to 1.5 and then -0.5, so position
    // 1 is picked. When all weights are 0 the draw is 0 and the first position wins.
    float r = Talvek::Math::Random(0.0f, sum);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        r -= weights[i];
        if (r <= 0) {
            return i;
        }
    }
    return weights.size();
}

}  // namespace

void SelectorNode::Reset() {
    status_ = StatusNone;
    resetAll(children_);
}

// Without children the result is success. When every child fails or errs, the last child's result
// is returned, so an earlier error can be hidden by a later failure.
int SelectorNode::Execute(float dt) {
    int result = StatusSuccess;
    for (BehaviorTreeNode* child : children_) {
        result = run_(child, dt);
        if (result != StatusFailure && result != StatusError) {
            break;
        }
    }
    return result;
}

void SequenceNode::Reset() {
    status_ = StatusNone;
    resetAll(children_);
}

// Execution starts at the first child on every frame, so children that already succeeded run again
// while a later one is unfinished. An empty sequence succeeds.
int SequenceNode::Execute(float dt) {
    status_ = StatusSuccess;
    for (BehaviorTreeNode* child : children_) {
        status_ = run_(child, dt);
        if (status_ != StatusSuccess) {
            break;
        }
    }
    return status_;
}

// The base list may reorder children by their recorded indices, so each weight is found
// again by its child afterwards; a new child weighs 1.
template <class Composite>
void WeightedComposite<Composite>::AddChild(BehaviorTreeNode* child, int index) {
    // Weights are remembered by child pointer, since positions do not survive the insertion and
    // sort. Adding X at 1 to A and B with weights 3 and 5 gives A 3, X 1, B 5. The fallback of 1
    // covers a weight list shorter than the child list, as it can be after Load has cleared it.
    std::vector<std::pair<BehaviorTreeNode*, float>> before;
    for (std::size_t i = 0; i < this->children_.size(); ++i) {
        before.emplace_back(this->children_[i], i < weights_.size() ? weights_[i] : 1.0f);
    }
    Composite::AddChild(child, index);
    weights_.assign(this->children_.size(), 1.0f);
    for (std::size_t i = 0; i < this->children_.size(); ++i) {
        for (const auto& [node, weight] : before) {
            if (node == this->children_[i]) {
                weights_[i] = weight;
                break;
            }
        }
    }
}

template <class Composite>
void WeightedComposite<Composite>::RemoveChild(int index) {
    // The range test mirrors the base's, so an index out of range leaves both lists as they were.
    if (index >= 0 && index < static_cast<int>(weights_.size())) {
        weights_.erase(weights_.begin() + index);
    }
    Composite::RemoveChild(index);
}

template <class Composite>
BehaviorTreeNode* WeightedComposite<Composite>::DetachChild(int index) {
    if (index >= 0 && index < static_cast<int>(weights_.size())) {
        weights_.erase(weights_.begin() + index);
    }
    return Composite::DetachChild(index);
}

template <class Composite>
void WeightedComposite<Composite>::ClearChildren() {
    weights_.clear();
    Composite::ClearChildren();
}

template <class Composite>
bool WeightedComposite<Composite>::MoveChildDown(int index) {
    // The base checks the range, and weights are swapped only if the children were. The base's
    // MoveChildUp also arrives here through the virtual call.
    if (!Composite::MoveChildDown(index)) {
        return false;
    }
    std::swap(weights_[index], weights_[index + 1]);
    return true;
}

template <class Composite>
bool WeightedComposite<Composite>::MoveWeightedChildUp(int index) {
    return index >= 1 && MoveChildDown(index - 1);
}

template <class Composite>
void WeightedComposite<Composite>::Weight(unsigned position, float weight) {
    if (position < weights_.size()) {
        // Keeps every stored weight finite and non-negative, which drawPosition needs for its
        // running subtraction.
        weights_[position] = usableWeight(weight);
    }
}

template <class Composite>
float WeightedComposite<Composite>::sum_() const {
    float sum = 0;
    for (float weight : weights_) {
        sum += weight;
    }
    return sum;
}

// One weight per child: elements for positions past the children are ignored, so the draws
// always stay within the child list.
template <class Composite>
void WeightedComposite<Composite>::Load(const Talvek::FileObjectSubNode& node) {
    weights_.clear();
    Composite::Load(node);
    // Weights are read after the children are in, because Weight drops positions past the end of
    // the list. Children without an entry keep 1, and the last of several entries for one position
    // wins.
    weights_.assign(this->children_.size(), 1.0f);
    const Talvek::FileArraySubNode* array = node.Array("Probabilities");
    if (array == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < array->Size(); ++i) {
        const Talvek::FileObjectSubNode* element = array->Object(i);
        if (element == nullptr) {
            continue;
        }
        unsigned index = 0;
        float weight = 1.0f;
        element->Data("Index", index, 0u);
        element->Data("Probability", weight, 1.0f);
        Weight(index, weight);
    }
}

template <class Composite>
void WeightedComposite<Composite>::saveWeighted_(Talvek::FileObjectSubNode& node, const char* type,
                                                 const char* element) {
    node.AddData("Type", type);
    // The "Index" written here is the list position, and the base Save renumbers the children the
    // same way, so weights and children match again on loading.
    weights_.resize(this->children_.size(), 1.0f);
    Talvek::FileArraySubNode* array = node.AddArray("Probabilities");
    for (std::size_t i = 0; i < weights_.size(); ++i) {
        Talvek::FileObjectSubNode* entry = array->AddObject(element);
        entry->AddData("Index", static_cast<unsigned>(i));
        entry->AddData("Probability", weights_[i]);
    }
    BehaviorTreeNodeWithChildren::Save(node);
}

// The member templates are defined only in this source file, so the two instantiations other files
// link against have to be made here.
template class WeightedComposite<SelectorNode>;
template class WeightedComposite<SequenceNode>;

void RandomSelectorNode::Reset() {
    SelectorNode::Reset();
    Draw();
}

// Only the picked child moves: with A B C and pick 2 the order becomes C B A. The swap stays until
// the next draw, which starts from that order. The shape epoch is left alone, since the same
// children remain and a bump would force a whole reset.
void RandomSelectorNode::Draw() {
    if (children_.empty()) {
        return;
    }
    const std::size_t pick = drawPosition(weights_, sum_());
    if (pick > 0 && pick < children_.size()) {
        std::swap(weights_[0], weights_[pick]);
        std::swap(children_[0], children_[pick]);
    }
}

void RandomSequenceNode::Reset() {
    SequenceNode::Reset();
    Draw();
}

// Draws without replacement until every child has a place. With A 1 and B 3 the sum is 4; a draw
// of 2 leaves 1 and then -2, so B comes first and A follows from the remaining sum of 1.
void RandomSequenceNode::Draw() {
    constexpr int MAX_PASSES = 16;
    std::vector<BehaviorTreeNode*> children;
    std::vector<float> weights;
    children.reserve(children_.size());
    weights.reserve(weights_.size());
    while (!children_.empty()) {
        std::size_t pick = children_.size();
        // A pick equal to the count means rounding left the draw above 0, so it is drawn again.
        // The pass limit guarantees an end, after which the last child is taken.
        for (int pass = 0; pass < MAX_PASSES && pick >= children_.size(); ++pass) {
            pick = drawPosition(weights_, sum_());
        }
        if (pick >= children_.size()) {
            pick = children_.size() - 1;
        }
        children.push_back(children_[pick]);
        weights.push_back(weights_[pick]);
        // Child and weight leave together, so the next sum_ covers only the children still to be
        // placed.
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(pick));
        weights_.erase(weights_.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    children_ = std::move(children);
    weights_ = std::move(weights);
}

}  // namespace Quillmoor
