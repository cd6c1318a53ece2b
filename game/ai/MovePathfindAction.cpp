#include "game/ai/MovePathfindAction.h"

#include "engine/foundation/math/Math.h"
#include "engine/world/World.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/movement/MoveTarget.h"
#include "game/ai/NodeFactory.h"
#include "game/movement/SteeringSystem.h"

namespace Quillmoor {

namespace {
const ActionRegistrar<MovePathfindAction> moveRegistrar(MovePathfindAction::Id);
const ActionRegistrar<FleePathfindAction> fleeRegistrar(FleePathfindAction::Id);
const ActionRegistrar<StopPathfindAction> stopRegistrar(StopPathfindAction::Id);
const ActionRegistrar<WanderPathfindAction> wanderRegistrar(WanderPathfindAction::Id);

float squaredDistance(const Talvek::Vector2& a, const Talvek::Vector2& b) {
    const float dx = a.x - b.x;
    const float dz = a.y - b.y;
    return dx * dx + dz * dz;
}

}  // namespace

template <class X>
int PathfindGoalAction<X>::Execute(float) {
    const Talvek::EntityHandle owner = this->OwnerEntity();
    SteeringHandle steering = owner.Get<SteeringHandle>();
    if (!steering.Exists()) {
        return StatusError;
    }
    Talvek::Vector2 goal(posX_, posY_);
    const Talvek::TransformHandle transform = NamedTransform(owner, entity_);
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

int StopPathfindAction::Execute(float) {
    SteeringHandle steering = OwnerEntity().Get<SteeringHandle>();
    if (!steering.Exists()) {
        return StatusError;
    }
    SteeringSystem::Stop(steering);
    return StatusSuccess;
}

void WanderPathfindAction::DeclareProperties() {
    AddProperty<&WanderPathfindAction::speed_>("Speed");
    AddProperty<&WanderPathfindAction::distanceMin_>("DistanceMin");
    AddProperty<&WanderPathfindAction::distanceMax_>("DistanceMax");
}

int WanderPathfindAction::Execute(float dt) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const bool afresh = BehaviorTreeSystem::EnteredAfresh(lastTick_, BehaviorTreeSystem::Tick(owner));
    SteeringHandle steering = owner.Get<SteeringHandle>();
    Talvek::TransformHandle transform = owner.Get<Talvek::TransformHandle>();
    if (!steering.Exists() || !transform.Exists()) {
        return StatusError;
    }
    const Talvek::Vector3 position = transform.WorldPosition();
    const Talvek::Vector2 at(position.x, position.z);
    if (afresh) {
        return start_(steering, at);
    }
    steering.Speed(speed_);
    steering.Flee(false);
    if (!SteeringSystem::MoveTo(goal_, steering)) {
        return StatusFailure;
    }
    if (squaredDistance(at, origin_) >= distance_ * distance_ || squaredDistance(at, goal_) < Talvek::Math::EPSILON) {
        return StatusSuccess;
    }
    timeLeft_ -= dt;
    return timeLeft_ >= 0.0f ? StatusFailure : StatusSuccess;
}

int WanderPathfindAction::start_(SteeringHandle& steering, const Talvek::Vector2& at) {
    origin_ = at;
    // Bounded: a grid that offers no acceptable cell near the owner would otherwise hang the
    // update; the next run draws afresh.
    for (int draw = 0; draw < MAX_DRAWS; ++draw) {
        Talvek::Vector2 direction(Talvek::Math::Random(-1.0f, 1.0f), Talvek::Math::Random(-1.0f, 1.0f));
        distance_ = Talvek::Math::Random(distanceMin_, distanceMax_);
        if (direction.LengthSquared() <= 0.0f) {
            continue;
        }
        direction.Normalize();
        goal_ = origin_ + direction * distance_;
        if (SteeringSystem::IsValidDestination(steering, goal_)) {
            timeLeft_ = distance_ / speed_;
            return StatusFailure;
        }
    }
    lastTick_ = -1;
    return StatusFailure;
}

}  // namespace Quillmoor
