#include "game/ai/MovePathfindAction.h"

#include "engine/world/World.h"
#include "game/ai/NodeFactory.h"
#include "game/ai/SteeringSystem.h"

namespace Quillmoor {

namespace {
const ActionRegistrar<MovePathfindAction> moveRegistrar(MovePathfindAction::Id);
const ActionRegistrar<FleePathfindAction> fleeRegistrar(FleePathfindAction::Id);
}  // namespace

template <class X>
int PathfindGoalAction<X>::Execute(float) {
    const Talvek::EntityHandle owner = this->OwnerEntity();
    SteeringHandle steering;
    owner.Get(steering);
    if (!steering.Exists()) {
        return StatusError;
    }
    Talvek::EntityHandle named;
    if (owner.GetWorld() != nullptr && !entity_.empty()) {
        owner.GetWorld()->EntityByName(named, entity_);
    }
    Talvek::Vector2 goal(posX_, posY_);
    Talvek::TransformHandle transform;
    named.Get(transform);
    if (transform.Exists()) {
        const Talvek::Vector3 at = transform.WorldPosition();
        goal = Talvek::Vector2(at.x, at.z);
    }
    steering.Speed(speed_);
    steering.Flee(flee_);
    return SteeringSystem::MoveTo(goal, steering) ? StatusSuccess : StatusFailure;
}

template class PathfindGoalAction<MovePathfindAction>;
template class PathfindGoalAction<FleePathfindAction>;

}  // namespace Quillmoor
