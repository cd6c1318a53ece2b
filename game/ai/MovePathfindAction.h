// Behaviour-tree actions that drive the owner's steering over the path-finding grid:
// "A_MovePathfind" walks to a goal, "A_FleePathfind" steps away from it cell by cell (the goal
// is the named "Entity"'s world (x, z), or ("PosX", "PosY") when no entity has that name; the
// action only sets the goal and succeeds); "A_StopPathfind" stops; "A_WanderPathfind" walks
// to a random reachable point "DistanceMin".."DistanceMax" away. An owner without steering
// is an error. Update thread only, inside the behaviour-tree update.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/math/Vector2.h"

#include "game/ai/ActionNode.h"

namespace Quillmoor {

class SteeringHandle;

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

class StopPathfindAction : public EntityActionNode<StopPathfindAction> {
public:
    static constexpr int Id = 33;
    StopPathfindAction() : EntityActionNode(Id) {}

    static void DeclareProperties() {}
    // Stops the owner's steering; 1, or 3 without steering.
    int Execute(float dt) override;
};

class WanderPathfindAction : public EntityActionNode<WanderPathfindAction> {
public:
    static constexpr int Id = 35;
    // Goal draws of one start before it gives up for this run.
    static constexpr int MAX_DRAWS = 16;
    WanderPathfindAction() : EntityActionNode(Id) {}

    static void DeclareProperties();
    // A run after a skipped tick draws a valid goal (2; 3 without steering or transform; 2 and
    // a fresh start next run when MAX_DRAWS draws found none). Consecutive runs walk to it: 1
    // once the owner is the chosen distance from the origin, at the goal or out of time,
    // else 2.
    int Execute(float dt) override;

    float speed_ = 2.0f;
    float distanceMin_ = 1.0f;
    float distanceMax_ = 2.0f;

    int32_t lastTick_ = -1;
    float distance_ = 1.0f;
    Talvek::Vector2 origin_{0, 0};
    Talvek::Vector2 goal_{0, 0};
    float timeLeft_ = 0.0f;

private:
    int start_(SteeringHandle& steering, const Talvek::Vector2& at);
};

}  // namespace Quillmoor
