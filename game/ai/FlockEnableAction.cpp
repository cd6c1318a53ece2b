#include "game/ai/FlockEnableAction.h"

#include "game/movement/MoveTarget.h"
#include "game/ai/NodeFactory.h"

namespace Quillmoor {

namespace {
const ActionRegistrar<FlockEnableAction> enableRegistrar(FlockEnableAction::Id);
const ActionRegistrar<FlockSetSpeedAction> speedRegistrar(FlockSetSpeedAction::Id);
const ActionRegistrar<CheckFlockAtBaseAction> atBaseRegistrar(CheckFlockAtBaseAction::Id);
}  // namespace

template <class X>
FlockingHandle FlockActionNode<X>::Boid() const {
    const Talvek::EntityHandle owner = this->OwnerEntity();
    const Talvek::EntityHandle target = child_.empty() ? owner : ChildNamed(owner, child_);
    FlockingHandle boid = target.Get<FlockingHandle>();
    return boid;
}

void FlockEnableAction::DeclareProperties() {
    AddProperty<&FlockEnableAction::enable_>("Enable");
    AddProperty<&FlockEnableAction::child_>("Child");
}

int FlockEnableAction::Execute(float) {
    FlockingHandle boid = Boid();
    if (boid.Exists()) {
        boid.Enable(enable_);
    }
    return StatusSuccess;
}

void FlockSetSpeedAction::DeclareProperties() {
    AddProperty<&FlockSetSpeedAction::speed_>("Speed");
    AddProperty<&FlockSetSpeedAction::child_>("Child");
}

int FlockSetSpeedAction::Execute(float) {
    FlockingHandle boid = Boid();
    if (boid.Exists()) {
        boid.Speed(speed_);
    }
    return StatusSuccess;
}

void CheckFlockAtBaseAction::DeclareProperties() {
    AddProperty<&CheckFlockAtBaseAction::minDist_>("MinDist");
    AddProperty<&CheckFlockAtBaseAction::child_>("Child");
}

int CheckFlockAtBaseAction::Execute(float) {
    const FlockingHandle boid = Boid();
    if (!boid.Exists() || !boid.Transform().Exists()) {
        return StatusError;
    }
    const Talvek::Vector3 d = boid.GoalPoint() - boid.Transform().WorldPosition();
    return d.LengthSquared() <= minDist_ * minDist_ ? StatusSuccess : StatusFailure;
}

template class FlockActionNode<FlockEnableAction>;
template class FlockActionNode<FlockSetSpeedAction>;
template class FlockActionNode<CheckFlockAtBaseAction>;

}  // namespace Quillmoor
