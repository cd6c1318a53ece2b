// Behaviour-tree actions that hand the owner's steering a goal: "A_MovePathfind" walks to it
// over the path-finding grid, "A_FleePathfind" steps away from it cell by cell. The goal is
// the named "Entity"'s world (x, z), or ("PosX", "PosY") when no entity has that name; the
// action only sets the goal and succeeds, an owner without steering is an error.
// Update thread only, inside the behaviour-tree update.
#pragma once

#include <string>

#include "game/ai/ActionNode.h"

namespace Quillmoor {

// The shared work of the two: the goal, the speed and the flee flag given to steering.
template <class X>
class PathfindGoalAction : public EntityActionNode<X> {
public:
    PathfindGoalAction(int actionId, bool flee) : EntityActionNode<X>(actionId), flee_(flee) {}

    static void DeclareProperties() {
        X::template AddProperty<&X::entity_>("Entity");
        X::template AddProperty<&X::posX_>("PosX");
        X::template AddProperty<&X::posY_>("PosY");
        X::template AddProperty<&X::speed_>("Speed");
    }
    // Sets the goal; 1, or 3 when the owner has no steering.
    int Execute(float dt) override;

    std::string entity_;
    float posX_ = 0.0f;
    float posY_ = 0.0f;
    float speed_ = 2.0f;

private:
    bool flee_;
};

class MovePathfindAction : public PathfindGoalAction<MovePathfindAction> {
public:
    static constexpr int Id = 32;
    MovePathfindAction() : PathfindGoalAction(Id, false) {}
};

class FleePathfindAction : public PathfindGoalAction<FleePathfindAction> {
public:
    static constexpr int Id = 34;
    FleePathfindAction() : PathfindGoalAction(Id, true) {}
};

}  // namespace Quillmoor
