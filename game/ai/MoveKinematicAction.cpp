#include "game/ai/MoveKinematicAction.h"

#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/movement/MoveTarget.h"
#include "game/ai/NodeFactory.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

namespace {
const ActionRegistrar<MoveKinematicAction> moveRegistrar(MoveKinematicAction::Id);
const ActionRegistrar<ResetKinematicVelocityAction> resetRegistrar(ResetKinematicVelocityAction::Id);
}  // namespace

void MoveKinematicAction::DeclareProperties() {
    AddProperty<&MoveKinematicAction::entity_>("Entity");
    AddProperty<&MoveKinematicAction::posX_>("PosX");
    AddProperty<&MoveKinematicAction::posY_>("PosY");
    AddProperty<&MoveKinematicAction::speed_>("Speed");
}

int MoveKinematicAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    KinematicBodyHandle body = owner.Get<KinematicBodyHandle>();
    if (!body.Exists()) {
        return StatusError;
    }
    Talvek::Vector3 target(posX_, 0.0f, posY_);
    const Talvek::TransformHandle namedTransform = NamedTransform(owner, entity_);
    if (namedTransform.Exists()) {
        target = namedTransform.WorldPosition();
        target.y = 0.0f;
    }
    Talvek::TransformHandle transform = owner.Get<Talvek::TransformHandle>();
    const Talvek::Vector3 from = transform.Exists() ? transform.WorldPosition() : Talvek::Vector3();
    // The owner's own height stays in the difference, so an owner above the ground tilts down.
    body.Velocity(UnitOr(target - from, Talvek::Vector3()) * speed_);
    return StatusSuccess;
}

int ResetKinematicVelocityAction::Execute(float) {
    KinematicBodyHandle body = OwnerEntity().Get<KinematicBodyHandle>();
    if (!body.Exists()) {
        return StatusError;
    }
    body.Velocity(Talvek::Vector3(0, 0, 0));
    return StatusSuccess;
}

}  // namespace Quillmoor
