#include "game/ai/TurnToAction.h"

#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/movement/MoveTarget.h"
#include "game/ai/NodeFactory.h"
#include "game/movement/SteeringSystem.h"

namespace Quillmoor {

namespace {
const ActionRegistrar<TurnToAction> turnRegistrar(TurnToAction::Id);
const ActionRegistrar<RotateToTargetAction> rotateRegistrar(RotateToTargetAction::Id);
}  // namespace

void TurnToAction::DeclareProperties() { AddProperty<&TurnToAction::target_>("Target"); }

int TurnToAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const Talvek::TransformHandle target = NamedTransform(owner, target_);
    SteeringHandle steering = owner.Get<SteeringHandle>();
    if (!target.Exists() || !steering.Exists()) {
        return StatusError;
    }
    SteeringSystem::TurnTo(target.Position(), steering);
    return StatusSuccess;
}

void RotateToTargetAction::DeclareProperties() {
    AddProperty<&RotateToTargetAction::target_>("Target");
    AddProperty<&RotateToTargetAction::child_>("Child");
}

int RotateToTargetAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const Talvek::TransformHandle target = NamedTransform(owner, target_);
    Talvek::TransformHandle turned;
    if (!child_.empty()) {
        turned = ChildNamed(owner, child_).Get<Talvek::TransformHandle>();
    }
    if (!turned.Exists()) {
        turned = owner.Get<Talvek::TransformHandle>();
    }
    if (!target.Exists() || !turned.Exists()) {
        return StatusError;
    }
    turned.Rotation(Talvek::Vector3(0, YawDegreesAlong(target.WorldPosition() - turned.WorldPosition()), 0));
    return StatusSuccess;
}

}  // namespace Quillmoor
