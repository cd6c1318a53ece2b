// The base of the nodes of an AnimTree: the owning tree, the node's record in the tree's file
// image, and its children (owned, in file order). The tree builds a node, sets its tree and
// calls Init before the node's children exist; each frame a parent enters its children with
// their share of its weight. Threads: the update thread only, as the tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimTree.h"

namespace Talvek {

struct AnimTreeNodeData;

class AnimTreeNode {
public:
    explicit AnimTreeNode(AnimTreeNodeData* data) : data_(data) {}
    virtual ~AnimTreeNode() = default;
    AnimTreeNode(const AnimTreeNode&) = delete;
    AnimTreeNode& operator=(const AnimTreeNode&) = delete;

    // Reads the node's kind data once its tree is set; the base has nothing to read.
    virtual bool Init() { return true; }
    // Releases what Init made (not the clips, which belong to the controller).
    virtual void Deinit() {}
    // Plays the node's part of this frame with the weight handed down from its parent.
    virtual void Enter(float weight, float dt) = 0;
    // Takes the getter bound under the node's name; nodes that read no getter ignore it.
    virtual void ResolveGetter(const AnimTree::Getter& getter) { (void)getter; }

    AnimTree* Tree() const { return tree_; }
    void Tree(AnimTree* tree) { tree_ = tree; }
    const AnimTreeNodeData* Data() const { return data_; }
    // The child at the index (unchecked).
    AnimTreeNode* Child(unsigned index) const { return children_[index].get(); }
    unsigned ChildCount() const { return static_cast<unsigned>(children_.size()); }
    void AddChild(std::unique_ptr<AnimTreeNode> child) { children_.push_back(std::move(child)); }
    // The record's name.
    std::string Name() const;
    // True when the record's name is exactly the text (same length, same bytes).
    bool NameIs(const std::string& name) const;

protected:
    AnimTreeNodeData* data_;

private:
    AnimTree* tree_ = nullptr;
    std::vector<std::unique_ptr<AnimTreeNode>> children_;
};

}  // namespace Talvek
