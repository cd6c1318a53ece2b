#include "engine/animation/AnimTree.h"

#include "engine/animation/AnimTreeBlendNode.h"
#include "engine/animation/AnimTreeClipNode.h"
#include "engine/animation/AnimTreeData.h"
#include "engine/animation/AnimTreeTransitionNode.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"

namespace Talvek {

AnimTree::AnimTree() = default;

AnimTree::~AnimTree() { Deinit(); }

bool AnimTree::Init(const DataLocation& file, AnimationController* controller) {
    Deinit();
    const std::string& name = file.Identifier();
    if (controller == nullptr) {
        Log::Error("%s: an anim tree needs a model with an animation controller", name.c_str());
        return false;
    }
    if (!image_.Load(file)) {
        if (name.empty()) {
            Log::Error("anim tree: no file given");
        }
        return false;
    }
    // Every check runs before a node is built: a damaged file leaves the tree empty.
    if (!AnimTreeHeaderData::Fixup(image_)) {
        image_.Free();
        return false;
    }
    controller_ = controller;
    auto* header = reinterpret_cast<AnimTreeHeaderData*>(image_.Data());
    root_ = initNode_(header->root.Get());
    return true;
}

void AnimTree::Deinit() {
    if (root_ != nullptr) {
        deinitRecursive_(root_.get());
        root_.reset();
    }
    image_.Free();
    controller_ = nullptr;
}

void AnimTree::Update(float dt) {
    if (root_ != nullptr) {
        root_->Enter(1.0f, dt);
    }
    replay_ = false;
}

// A node's Init runs before its children are built, so getters bound by then reach it from
// the table; the records were checked, so every kind is one of the three.
std::unique_ptr<AnimTreeNode> AnimTree::initNode_(AnimTreeNodeData* record) {
    std::unique_ptr<AnimTreeNode> node;
    switch (record->kind) {
        case AnimTreeNodeData::Clip:
            node = std::make_unique<AnimTreeClipNode>(record);
            break;
        case AnimTreeNodeData::Transition:
            node = std::make_unique<AnimTreeTransitionNode>(record);
            break;
        default:
            node = std::make_unique<AnimTreeBlendNode>(record);
            break;
    }
    node->Tree(this);
    (void)node->Init();   // a node that could not bind its clip simply does nothing
    if (record->fixupCount >= 2) {
        AnimTreeNodeData* children = record->children.Get();
        for (uint32_t i = 0; i < record->childCount; ++i) {
            node->AddChild(initNode_(&children[i]));
        }
    }
    return node;
}

void AnimTree::deinitRecursive_(AnimTreeNode* node) {
    node->Deinit();
    for (unsigned i = 0; i < node->ChildCount(); ++i) {
        deinitRecursive_(node->Child(i));
    }
}

AnimTreeNode* AnimTree::NodeByName(const std::string& name) const { return nodeByName_(root_.get(), name); }

AnimTreeNode* AnimTree::nodeByName_(AnimTreeNode* node, const std::string& name) {
    if (node == nullptr) {
        return nullptr;
    }
    if (node->NameIs(name)) {
        return node;
    }
    for (unsigned i = 0; i < node->ChildCount(); ++i) {
        if (AnimTreeNode* found = nodeByName_(node->Child(i), name)) {
            return found;
        }
    }
    return nullptr;
}

void AnimTree::BindGetter(const std::string& name, void* object, Getter::Function function) {
    GetterTable::Entry* entry = getters_.Find(name);
    if (entry == nullptr) {
        entry = getters_.Insert(name, Getter{});
    }
    entry->value = Getter{object, function};
    resolveGetter_(root_.get(), name, entry->value);
}

void AnimTree::resolveGetter_(AnimTreeNode* from, const std::string& name, const Getter& getter) {
    if (from == nullptr) {
        return;
    }
    if (from->NameIs(name)) {
        from->ResolveGetter(getter);
    }
    for (unsigned i = 0; i < from->ChildCount(); ++i) {
        resolveGetter_(from->Child(i), name, getter);
    }
}

}  // namespace Talvek
