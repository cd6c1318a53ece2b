/*
 * Builds, edits, saves and destroys the node hierarchy of a behaviour tree. Loading recurses: a
 * node reads its own keys and enters its name in the map, then each child is created by the
 * factory, given its owner, loaded and only then added to its parent. The list operations that
 * change the children bump a shape epoch shared by all nodes, which RunFrame compares before it
 * trusts the node pointers it remembered. A parent deletes its children, so a node leaves the list
 * before it is destroyed.
 */
#include "game/ai/BehaviorTreeNode.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/FileSubNode.h"
#include "game/ai/BehaviorTree.h"
#include "game/ai/NodeFactory.h"

namespace Quillmoor {

// Casting a float outside the integer's range is undefined in C++, so NaN and both ends are
// settled before the cast. 2.9 gives 2, -2.9 gives -2 and 3e9 gives INT32_MAX.
int32_t TruncatedInt(float value, int32_t ifNaN) {
    if (std::isnan(value)) {
        return ifNaN;
    }
    // 2^31 is exact as a float; every float below it truncates into range.
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

void BehaviorTreeNode::SaveBase(Talvek::FileObjectSubNode& node) const {
    node.AddData("Name", name_);
    if (!treeFile_.empty()) {
        node.AddData("TreeFile", treeFile_);
    }
}

void BehaviorTreeNode::LoadBase(const Talvek::FileObjectSubNode& node) {
    node.Data("Name", name_, "Unnamed");
    node.Data("TreeFile", treeFile_, treeFile_);
    // A later node with the same name replaces the earlier entry. A parent enters itself before
    // its children load, so a descendant sharing its name wins.
    NodeNameMap()[name_] = this;
}

BehaviorTreeNodeWithChildren::~BehaviorTreeNodeWithChildren() {
    // The base's own list: a derived ClearChildren is gone by now.
    BehaviorTreeNodeWithChildren::ClearChildren();
}

void BehaviorTreeNodeWithChildren::SetOwner(BehaviorTree* owner) {
    owner_ = owner;
    for (BehaviorTreeNode* child : children_) {
        child->SetOwner(owner);
    }
}

void BehaviorTreeNodeWithChildren::PostLoad() {
    for (BehaviorTreeNode* child : children_) {
        child->PostLoad();
    }
}

void BehaviorTreeNodeWithChildren::saveTyped_(Talvek::FileObjectSubNode& node, const char* type) {
    node.AddData("Type", type);
    // The qualified call bypasses virtual dispatch; a plain Save would come back to the derived
    // class's override.
    BehaviorTreeNodeWithChildren::Save(node);
}

void BehaviorTreeNodeWithChildren::Save(Talvek::FileObjectSubNode& node) {
    SaveBase(node);
    // The written "Index" values have to match the list order, because loading places children by
    // them.
    renumber_();
    Talvek::FileArraySubNode* array = node.AddArray("Children");
    for (BehaviorTreeNode* child : children_) {
        Talvek::FileObjectSubNode* element = array->AddObject("Child");
        element->AddData("Index", child->Index());
        child->Save(*element);
    }
}

void BehaviorTreeNodeWithChildren::Load(const Talvek::FileObjectSubNode& node) {
    LoadBase(node);
    const Talvek::FileArraySubNode* array = node.Array("Children");
    if (array == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < array->Size(); ++i) {
        const Talvek::FileObjectSubNode* element = array->Object(i);
        if (element == nullptr) {
            Talvek::Log::Warning("behaviour tree: child %zu of \"%s\" is not a node object; skipped", i,
                                 name_.c_str());
            continue;
        }
        std::string type;
        element->Data("Type", type, "UnknownType");
        // -1 is outside every list, so a child without a usable "Index" is appended by AddChild.
        int index = -1;
        if (const Talvek::FileDataSubNode* indexData = element->Data("Index")) {
            index = TruncatedInt(indexData->AsF32(), -1);
        }
        BehaviorTreeNode* child = NodeFactory::Instance().CreateInstance(type);
        if (child == nullptr) {
            Talvek::Log::Warning("behaviour tree: child %zu of \"%s\" has the unknown type \"%s\"; skipped with its subtree",
                                 i, name_.c_str(), type.c_str());
            continue;
        }
        // The owner has to be in place before Load, since the child hands its own owner_ on to the
        // children it builds there.
        child->SetOwner(owner_);
        child->Load(*element);
        AddChild(child, index);
    }
}

void BehaviorTreeNodeWithChildren::AddChild(BehaviorTreeNode* child, int index) {
    shapeChanged_();
    if (child == nullptr) {
        return;
    }
    child->Parent(this);
    const int count = static_cast<int>(children_.size());
    if (index < 0 || index >= count) {
        child->Index(count);
        children_.push_back(child);
    } else {
        // Inserting X at 1 into A0 B1 C2 first moves B to 2 and C to 3, which frees index 1 and
        // gives A0 X1 B2 C3.
        for (BehaviorTreeNode* other : children_) {
            if (other->Index() >= index) {
                other->Index(other->Index() + 1);
            }
        }
        child->Index(index);
        children_.insert(children_.begin() + index, child);
    }
    // List order and Index members can differ, because the random composites reorder children
    // without renumbering them. A list C2 B1 A0 with D3 appended comes back as A B C D.
    std::stable_sort(children_.begin(), children_.end(),
                     [](const BehaviorTreeNode* a, const BehaviorTreeNode* b) { return a->Index() < b->Index(); });
}

void BehaviorTreeNodeWithChildren::destroy_(BehaviorTreeNode* node) {
    // The factory is told while the action still exists; the delete that follows also takes the
    // whole subtree of a node with children.
    if (node->Kind() == KindAction) {
        NodeFactory::Instance().OnDestroyInstance(node);
    }
    delete node;
}

void BehaviorTreeNodeWithChildren::RemoveChild(int index) {
    // The epoch moves even when the index turns out to be out of range; that only costs a whole
    // reset. Without it, RunFrame would go on to reset a deleted node through its list of nodes
    // that ran.
    shapeChanged_();
    if (index < 0 || index >= static_cast<int>(children_.size())) {
        return;
    }
    BehaviorTreeNode* child = children_[index];
    children_.erase(children_.begin() + index);
    destroy_(child);
    renumber_();
}

BehaviorTreeNode* BehaviorTreeNodeWithChildren::DetachChild(int index) {
    shapeChanged_();
    if (index < 0 || index >= static_cast<int>(children_.size())) {
        return nullptr;
    }
    BehaviorTreeNode* child = children_[index];
    children_.erase(children_.begin() + index);
    renumber_();
    return child;
}

void BehaviorTreeNodeWithChildren::ClearChildren() {
    shapeChanged_();
    std::vector<BehaviorTreeNode*> children;
    // The member list is empty before the first child is destroyed, so it never holds a pointer to
    // a deleted node.
    children.swap(children_);
    for (BehaviorTreeNode* child : children) {
        destroy_(child);
    }
}

bool BehaviorTreeNodeWithChildren::MoveChildDown(int index) {
    shapeChanged_();
    if (index < 0 || index + 1 >= static_cast<int>(children_.size())) {
        return false;
    }
    std::swap(children_[index], children_[index + 1]);
    children_[index]->Index(index);
    children_[index + 1]->Index(index + 1);
    return true;
}

bool BehaviorTreeNodeWithChildren::MoveChildUp(int index) {
    shapeChanged_();
    if (index < 1 || index >= static_cast<int>(children_.size())) {
        return false;
    }
    // Goes through the virtual MoveChildDown, so a class that keeps data beside its children needs
    // to override only that one.
    return MoveChildDown(index - 1);
}

void BehaviorTreeNodeWithChildren::renumber_() {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        children_[i]->Index(static_cast<int>(i));
    }
}

}  // namespace Quillmoor
