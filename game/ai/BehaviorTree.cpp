#include "game/ai/BehaviorTree.h"

#include <set>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/FileSubNode.h"
#include "game/ai/CompositeNode.h"
#include "game/ai/NodeFactory.h"
#include "game/ai/ReferenceNode.h"

namespace Quillmoor {

std::map<std::string, BehaviorTreeNode*>& NodeNameMap() {
    static std::map<std::string, BehaviorTreeNode*> map;
    return map;
}

uint64_t BehaviorTreeNode::shapeEpoch_ = 0;

namespace {

BehaviorTree* runningTree = nullptr;   // the tree whose RunFrame is on the stack

// Marks the nodes whose subtrees hold random composites; true when this one's does.
bool markDraws(BehaviorTreeNode* node) {
    bool draws = node->Kind() == KindRandomSelector || node->Kind() == KindRandomSequence;
    if (node->HasChildren()) {
        for (BehaviorTreeNode* child : static_cast<BehaviorTreeNodeWithChildren*>(node)->Children()) {
            draws = markDraws(child) || draws;
        }
    }
    node->DrawsBelow(draws);
    return draws;
}

// A node's own part of a whole reset: a leaf's Reset, a composite's status (its Reset
// would reach every child).
void resetOne(BehaviorTreeNode* node) {
    if (node->HasChildren()) {
        node->Status(StatusNone);
    } else {
        node->Reset();
    }
}

// The draws of a whole reset, in its order: every child's subtree first, then the node's own.
void redraw(BehaviorTreeNode* node) {
    for (BehaviorTreeNode* child : static_cast<BehaviorTreeNodeWithChildren*>(node)->Children()) {
        if (child->DrawsBelow()) {
            redraw(child);
        }
    }
    if (node->Kind() == KindRandomSelector) {
        static_cast<RandomSelectorNode*>(node)->Draw();
    } else if (node->Kind() == KindRandomSequence) {
        static_cast<RandomSequenceNode*>(node)->Draw();
    }
}

}  // namespace

int BehaviorTreeNode::run_(BehaviorTreeNode* node, float dt) {
    if (runningTree != nullptr) {
        runningTree->ran.push_back(node);
    }
    return node->Execute(dt);
}

void BehaviorTree::RunFrame(float dt) {
    if (root == nullptr) {
        return;
    }
    if (resetWhole_ || shapeEpoch_ != BehaviorTreeNode::ShapeEpoch()) {
        root->Reset();
        markDraws(root.get());
        shapeEpoch_ = BehaviorTreeNode::ShapeEpoch();
        resetWhole_ = false;
    } else {
        // Only nodes that ran can hold a status other than 0: Execute alone writes it.
        resetOne(root.get());
        for (BehaviorTreeNode* node : ran) {
            resetOne(node);
        }
        if (root->DrawsBelow()) {
            redraw(root.get());
        }
    }
    ran.clear();
    BehaviorTree* outer = runningTree;
    runningTree = this;
    root->Execute(dt);
    runningTree = outer;
}

namespace {

void collectReferences(BehaviorTreeNode* node, std::vector<ReferenceNode*>& references) {
    if (node->HasChildren()) {
        for (BehaviorTreeNode* child : static_cast<BehaviorTreeNodeWithChildren*>(node)->Children()) {
            collectReferences(child, references);
        }
    } else if (node->Kind() == KindReference) {
        references.push_back(static_cast<ReferenceNode*>(node));
    }
}

// True when running from node (its subtree, and the targets of the references in it) could
// run reference again. Each node is searched once.
bool reaches(BehaviorTreeNode* node, const ReferenceNode* reference, std::set<BehaviorTreeNode*>& seen) {
    std::vector<BehaviorTreeNode*> pending{node};
    while (!pending.empty()) {
        BehaviorTreeNode* current = pending.back();
        pending.pop_back();
        if (current == nullptr || !seen.insert(current).second) {
            continue;
        }
        if (current == reference) {
            return true;
        }
        if (current->HasChildren()) {
            for (BehaviorTreeNode* child : static_cast<BehaviorTreeNodeWithChildren*>(current)->Children()) {
                pending.push_back(child);
            }
        } else if (current->Kind() == KindReference) {
            pending.push_back(static_cast<ReferenceNode*>(current)->Target());
        }
    }
    return false;
}

}  // namespace

bool BehaviorTree::Load(const Talvek::FileObjectSubNode& file, const std::string& source) {
    NodeNameMap().clear();
    root.reset();
    name = file.Name();
    const Talvek::FileDataSubNode* type = file.Data("Type");
    if (type == nullptr) {
        Talvek::Log::Error("behaviour tree %s: the root node has no \"Type\"", source.c_str());
        return false;
    }
    std::unique_ptr<BehaviorTreeNode> node(NodeFactory::Instance().CreateInstance(type->AsString()));
    if (node == nullptr) {
        Talvek::Log::Error("behaviour tree %s: the root's type \"%s\" names no node class", source.c_str(),
                           type->AsString().c_str());
        NodeNameMap().clear();
        return false;
    }
    node->SetOwner(this);
    node->Load(file);

    std::vector<ReferenceNode*> references;
    collectReferences(node.get(), references);
    for (ReferenceNode* reference : references) {
        const auto found = NodeNameMap().find(reference->ReferenceName());
        reference->Target(found != NodeNameMap().end() ? found->second : nullptr);
        if (reference->Target() == nullptr) {
            Talvek::Log::Warning("behaviour tree %s: no node is named \"%s\" for a reference", source.c_str(),
                                 reference->ReferenceName().c_str());
        }
    }
    // A reference that could run itself again would recurse without end: all are judged on
    // the targets as found, then those in a loop lose theirs.
    std::vector<ReferenceNode*> looping;
    for (ReferenceNode* reference : references) {
        std::set<BehaviorTreeNode*> seen;
        if (reference->Target() != nullptr && reaches(reference->Target(), reference, seen)) {
            looping.push_back(reference);
        }
    }
    for (ReferenceNode* reference : looping) {
        Talvek::Log::Warning("behaviour tree %s: the reference to \"%s\" would run itself again; it runs nothing",
                             source.c_str(), reference->ReferenceName().c_str());
        reference->Target(nullptr);
    }
    // The map's entries point into this tree only while it loads.
    NodeNameMap().clear();
    root = std::move(node);
    root->PostLoad();
    return true;
}

}  // namespace Quillmoor
