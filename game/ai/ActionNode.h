// The chain every behaviour-tree action class X is made from:
//   ActionNodeBase -> ActionNode<X> -> EntityActionNode<X> [-> EnemyNode<X>] -> X.
// ActionNodeBase holds the action id and writes and reads the properties of X's list;
// ActionNode<X> joins it with X's PropertySerializable list; EntityActionNode<X> marks an
// action that works on the tree's owner entity; EnemyNode<X> also caches the owner's
// EnemyHandle. An action file declares its properties in X::DeclareProperties and registers
// its plant with an ActionRegistrar<X>. Update thread only, like every node.
#pragma once

#include <string>

#include "engine/world/EntityHandle.h"
#include "game/ai/BehaviorTree.h"
#include "game/ai/BehaviorTreeNode.h"
#include "game/ai/PropertySerializable.h"
#include "game/combat/EnemySystem.h"

namespace Quillmoor {

class ActionNodeBase : public BehaviorTreeNode {
public:
    // An action of that id (0..72), kind 9.
    explicit ActionNodeBase(int actionId) : BehaviorTreeNode(KindAction), actionId_(actionId) {}

    // The class's property list, in declaration order.
    virtual const PropertyList& Properties() const = 0;

    // "Name", "TreeFile" when not empty, "Type" (the action's name), then every property as text.
    void Save(Talvek::FileObjectSubNode& node) override;
    // "Name", "TreeFile", then every property from its key, or from its own text when the
    // key is absent (so every setter runs once).
    void Load(const Talvek::FileObjectSubNode& node) override;

    int ActionId() const { return actionId_; }

protected:
    ActionNodeBase(const ActionNodeBase&) = default;
    ActionNodeBase& operator=(const ActionNodeBase&) = default;

    int32_t actionId_;
};

template <class X>
class ActionNode : public ActionNodeBase, public PropertySerializable<X> {
public:
    explicit ActionNode(int actionId) : ActionNodeBase(actionId) {}
    const PropertyList& Properties() const override { return PropertySerializable<X>::Properties(); }
};

template <class X>
class EntityActionNode : public ActionNode<X> {
public:
    using ActionNode<X>::ActionNode;

protected:
    // The entity whose behaviour tree holds this node (empty before the owner is set).
    Talvek::EntityHandle OwnerEntity() const {
        const BehaviorTree* tree = this->Owner();
        return tree != nullptr ? tree->owner : Talvek::EntityHandle();
    }
};

template <class X>
class EnemyNode : public EntityActionNode<X> {
public:
    using EntityActionNode<X>::EntityActionNode;

protected:
    // The owner's Enemy component, looked up on the first run and kept; it stays empty
    // (and is looked up again next run) while the owner has none.
    EnemyHandle& Enemy() {
        if (!enemy_.Exists()) {
            enemy_ = this->OwnerEntity().template Get<EnemyHandle>();
        }
        return enemy_;
    }

    EnemyHandle enemy_;
};

}  // namespace Quillmoor
