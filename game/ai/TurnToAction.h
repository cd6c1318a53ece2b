// Behaviour-tree actions that face the owner toward a named "Target" (the player by
// default): "A_TurnTo" starts a steered turn at the owner's turn rate; "A_RotateToTarget"
// sets the yaw at once, of the owner or of its first child named "Child". Both succeed; a
// target that is missing or has no transform, or a missing owner component, is an error.
// Update thread only, inside the behaviour-tree update.
#pragma once

#include <string>

#include "game/ai/ActionNode.h"

namespace Quillmoor {

class TurnToAction : public EntityActionNode<TurnToAction> {
public:
    static constexpr int Id = 25;
    TurnToAction() : EntityActionNode(Id) {}

    static void DeclareProperties();
    // Turns toward the target's local position (its world one only for a root entity).
    int Execute(float dt) override;

    std::string target_ = "Player";
};

class RotateToTargetAction : public EntityActionNode<RotateToTargetAction> {
public:
    static constexpr int Id = 43;
    RotateToTargetAction() : EntityActionNode(Id) {}

    static void DeclareProperties();
    // The turned entity's local rotation becomes (0, yaw toward the target, 0); a "Child" that
    // names no child with a transform turns the owner.
    int Execute(float dt) override;

    std::string target_ = "Player";
    std::string child_;
};

}  // namespace Quillmoor
