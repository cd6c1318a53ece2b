// A leaf that runs another node of the same tree file, found by name when the file is
// loaded, so one subtree serves several places. The target belongs to its own parent.
// Update thread only.
#pragma once

#include <string>

#include "game/ai/BehaviorTreeNode.h"

namespace Quillmoor {

class ReferenceNode : public BehaviorTreeNode {
public:
    ReferenceNode() : BehaviorTreeNode(KindReference) {}

    // The target's result; 3, running nothing, without a target.
    int Execute(float dt) override;
    // "Type", "ReferenceName", "Name", "TreeFile" when not empty.
    void Save(Talvek::FileObjectSubNode& node) override;
    // "Name", "TreeFile", "ReferenceName" (default "").
    void Load(const Talvek::FileObjectSubNode& node) override;

    const std::string& ReferenceName() const { return referenceName_; }
    BehaviorTreeNode* Target() const { return target_; }
    void Target(BehaviorTreeNode* target) { target_ = target; }

private:
    std::string referenceName_;
    BehaviorTreeNode* target_ = nullptr;   // not owned
};

}  // namespace Quillmoor
