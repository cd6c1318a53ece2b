#include "game/ai/StrafeAction.h"

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/movement/MoveTarget.h"
#include "game/ai/NodeFactory.h"
#include "game/movement/SteeringSystem.h"

namespace Quillmoor {

namespace {
const ActionRegistrar<StrafeAction> strafeRegistrar(StrafeAction::Id);
}  // namespace

void StrafeAction::DeclareProperties() {
    AddProperty<&StrafeAction::minRadius_>("StrafeMinRadius");
    AddProperty<&StrafeAction::maxRadius_>("StrafeMaxRadius");
    AddProperty<&StrafeAction::speed_>("Speed");
}

Talvek::Vector3 StrafeAction::ArcGoal(const Talvek::Vector3& p, const Talvek::Vector3& c, float degrees, float side) {
    Talvek::Vector3 offset(p.x - c.x, 0.0f, p.z - c.z);
    const Talvek::Degree none(0.0f);
    Talvek::Matrix::RotationEuler(none, Talvek::Degree(side * degrees), none).TransformVector(offset);
    return Talvek::Vector3(c.x, p.y, c.z) + offset;
}

int StrafeAction::Execute(float dt) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const bool afresh = BehaviorTreeSystem::EnteredAfresh(lastTick_, BehaviorTreeSystem::Tick(owner));
    Talvek::TransformHandle transform = owner.Get<Talvek::TransformHandle>();
    SteeringHandle steering = owner.Get<SteeringHandle>();
    if (!transform.Exists() || !steering.Exists()) {
        return StatusError;
    }
    if (afresh) {
        const Talvek::Vector3 p = transform.WorldPosition();
        Talvek::Vector3 c = p;
        const Talvek::TransformHandle playerTransform = NamedTransform(owner, "Player");
        if (playerTransform.Exists()) {
            c = playerTransform.WorldPosition();
        }
        const float degrees = Talvek::Math::Random(25.0f, 50.0f);
        const float side = float(2 * Talvek::Math::Random(0, 2) - 1);
        goal_ = ArcGoal(p, c, degrees, side);
        timeLeft_ = (goal_ - p).Length() / speed_;
        return StatusFailure;
    }
    steering.Speed(speed_);
    steering.Flee(false);
    if (!SteeringSystem::MoveTo(Talvek::Vector2(goal_.x, goal_.z), steering)) {
        return StatusFailure;
    }
    timeLeft_ -= dt;
    return timeLeft_ > 0.0f ? StatusFailure : StatusSuccess;
}

}  // namespace Quillmoor
