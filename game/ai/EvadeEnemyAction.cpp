#include "game/ai/EvadeEnemyAction.h"

#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/movement/MoveTarget.h"
#include "game/ai/NodeFactory.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

namespace {
const ActionRegistrar<EngageTargetEnemyAction> engageRegistrar(EngageTargetEnemyAction::Id);
const ActionRegistrar<EvadeEnemyAction> evadeRegistrar(EvadeEnemyAction::Id);
}  // namespace

void EngageTargetEnemyAction::DeclareProperties() { AddProperty<&EngageTargetEnemyAction::target_>("Target"); }

int EngageTargetEnemyAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const Talvek::TransformHandle target = NamedTransform(owner, target_);
    EnemyHandle& enemy = Enemy();
    Talvek::TransformHandle own = owner.Get<Talvek::TransformHandle>();
    if (!target.Exists() || !enemy.Exists() || !own.Exists()) {
        return StatusError;
    }
    const Talvek::Vector3 at = target.WorldPosition();
    enemy.Target(target.ParentEntity());
    enemy.TargetDirection(UnitOr(at - own.WorldPosition(), enemy.TargetDirection()));
    enemy.TargetPosition(at);
    return StatusSuccess;
}

void EvadeEnemyAction::DeclareProperties() {
    AddProperty<&EvadeEnemyAction::target_>("Target");
    AddProperty<&EvadeEnemyAction::distance_>("Distance");
    AddProperty<&EvadeEnemyAction::time_>("Time");
}

int EvadeEnemyAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    Talvek::TransformHandle own = owner.Get<Talvek::TransformHandle>();
    KinematicBodyHandle body = owner.Get<KinematicBodyHandle>();
    const bool afresh = BehaviorTreeSystem::EnteredAfresh(lastTick_, BehaviorTreeSystem::Tick(owner));
    if (!own.Exists() || !body.Exists()) {
        return StatusError;
    }
    if (afresh) {
        const Talvek::TransformHandle target = NamedTransform(owner, target_);
        if (!target.Exists()) {
            return StatusError;
        }
        // Local positions, as the evade is measured in the owner's own frame.
        direction_ = UnitOr(own.Position() - target.Position(), Talvek::Vector3());
        start_ = own.Position();
        return StatusFailure;
    }
    // An evade with no time to take has nothing it can cover: it ends where it stands rather
    // than driving the body at an infinite speed.
    if (time_ <= 0.0f || (start_ - own.Position()).LengthSquared() > distance_ * distance_) {
        body.Velocity(Talvek::Vector3(0, 0, 0));
        return StatusSuccess;
    }
    body.Velocity(direction_ * (distance_ / time_));
    return StatusFailure;
}

}  // namespace Quillmoor
