#include "game/ai/SteeringSystem.h"

#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Math.h"
#include "game/physics/KinematicBody.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar steeringRegistrar(SteeringSystem::Id, &SteeringSystem::Create);

constexpr float QUARTER_PI = 0.7853982f;

// Brings a yaw difference toward -pi..pi by one step of pi (not 2 pi), as the turn time wants.
float wrapOnce(float a) {
    if (a > Talvek::Math::PI) {
        return a - Talvek::Math::PI;
    }
    if (a < -Talvek::Math::PI) {
        return a + Talvek::Math::PI;
    }
    return a;
}

}  // namespace

const bool SteeringSystem::attributesRegistered_ = [] {
    using S = SteeringSystem;
    RegisterAttribute<S, uint32_t, &S::rotationLock_, &defaultRotationLock_>("RotationLock");
    return true;
}();

Talvek::EntitySystem* SteeringSystem::Create() { return new SteeringSystem; }

bool SteeringSystem::Init() {
    RegisterColumn<&defaultSpeed_>(speed_);
    RegisterColumn<&defaultFootprintSize_>(footprintSize_);
    RegisterColumn<&defaultTargetYaw_>(targetYaw_);
    RegisterColumn<&defaultTurnProgress_>(turnProgress_);
    RegisterColumn<&defaultTurnRate_>(turnRate_);
    RegisterColumn<&defaultTurnTime_>(turnTime_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(path_);
    RegisterColumn<&defaultGoal_>(goal_);
    RegisterColumn<&defaultReservedCell_>(reservedCell_);
    RegisterColumn<&defaultNextCell_>(nextCell_);
    RegisterColumn<nullptr>(body_);
    RegisterColumn<&defaultReplanCounter_>(replanCounter_);
    RegisterColumn<&defaultFlee_>(flee_);
    RegisterColumn<&defaultMoving_>(moving_);
    RegisterColumn<&defaultRotationLock_>(rotationLock_);
    return PostInit();
}

bool SteeringSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<SteeringSystem, &SteeringSystem::Update>(this));
    return true;
}

void SteeringSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    entity.GetTransform(transform_[i]);
    entity.GetKinematicBody(body_[i]);
    goal_[i] = Talvek::Vector2(-1, 0);
    targetYaw_[i] = currentYaw_(i);
}

float SteeringSystem::YawOf(const Talvek::Vector3& direction) { return std::atan2(direction.x, -direction.z); }

float SteeringSystem::currentYaw_(unsigned index) const {
    const Talvek::TransformHandle& transform = transform_[index];
    return transform.Exists() ? Talvek::Degree(transform.Rotation().y).Radians() : 0.0f;
}

float SteeringSystem::computeTurnTime_(unsigned index) const {
    const float rate = turnRate_[index];
    if (rate > 0.0f) {
        return std::fabs(wrapOnce(currentYaw_(index) - targetYaw_[index])) / rate;
    }
    return DEFAULT_TURN_TIME;
}

void SteeringSystem::TurnTo(const Talvek::Vector3& point, SteeringHandle steering) {
    SteeringSystem& system = *steering.System();
    const unsigned i = *steering.Component();
    system.moving_[i] = 1;
    Talvek::Vector3 from;
    if (system.body_[i].Exists() && system.body_[i].Body() != nullptr) {
        from = system.body_[i].Body()->position_;
    } else if (system.transform_[i].Exists()) {
        from = system.transform_[i].WorldPosition();
    }
    Talvek::Vector3 d = point - from;
    const float length = d.Length();
    if (length > 0.0f) {   // a point on the entity has no direction: keep the old target
        d /= length;
        system.targetYaw_[i] = YawOf(d);
    }
    system.turnProgress_[i] = 0.0f;
    system.turnTime_[i] = system.computeTurnTime_(i);
}

void SteeringSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (moving_[i] == 0 || rotationLock_[i] == 0 || turnProgress_[i] >= 1.0f || !transform_[i].Exists()) {
            continue;
        }
        const float target = targetYaw_[i];
        float yaw = target;
        turnProgress_[i] += turnTime_[i] > 0.0f ? dt / turnTime_[i] : 1.0f;
        if (turnProgress_[i] < 1.0f) {
            // Turn the short way across the +-pi seam.
            float c = currentYaw_(i);
            if (c < -QUARTER_PI && target > QUARTER_PI) {
                c += 2.0f * Talvek::Math::PI;
            }
            if (c > QUARTER_PI && target < -QUARTER_PI) {
                c -= 2.0f * Talvek::Math::PI;
            }
            yaw = c + (target - c) * turnProgress_[i];
        }
        transform_[i].Rotation(Talvek::Vector3(0, Talvek::Radian(yaw).Degrees(), 0));
    }
}

}  // namespace Quillmoor
