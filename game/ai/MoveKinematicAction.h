// Behaviour-tree actions that push the owner's kinematic body directly, without steering:
// "A_MoveKinematic" sets its velocity toward the named "Entity" (its world point at height 0)
// or ("PosX", 0, "PosY"); "A_ResetKinematicVelocity" stops it. Both act fully in one run and
// succeed; an owner without a kinematic body is an error. Update thread only.
#pragma once

#include <string>

#include "game/ai/ActionNode.h"

namespace Quillmoor {

class MoveKinematicAction : public EntityActionNode<MoveKinematicAction> {
public:
    static constexpr int Id = 63;
    MoveKinematicAction() : EntityActionNode(Id) {}

    static void DeclareProperties();
    // Velocity = unit direction from the owner to the target point × Speed (0 when the owner
    // stands on it); 1, or 3 without a kinematic body.
    int Execute(float dt) override;

    std::string entity_;
    float posX_ = 0.0f;
    float posY_ = 0.0f;
    float speed_ = 2.0f;
};

class ResetKinematicVelocityAction : public EnemyNode<ResetKinematicVelocityAction> {
public:
    static constexpr int Id = 64;
    ResetKinematicVelocityAction() : EnemyNode(Id) {}

    static void DeclareProperties() {}
    // Velocity 0; 1, or 3 without a kinematic body.
    int Execute(float dt) override;
};

}  // namespace Quillmoor
