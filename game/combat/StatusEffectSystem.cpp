#include "game/combat/StatusEffectSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/EntangleSystem.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/physics/PhysicsBody.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar statusRegistrar(StatusEffectSystem::Id, &StatusEffectSystem::Create);

// Set on a falling body: the tile-wall collision treats it as airborne.
constexpr unsigned FALLING_FLAG = 0x400;
// No ground found: a probe at or below this height missed.
constexpr float NO_GROUND = -64.0f;
constexpr float PROBE_FROM = -65536.0f;

PhysicsBody* bodyOf(const KinematicBodyHandle& body) { return body.Exists() ? body.Body() : nullptr; }

// Gives the body back the mass it had and ends the hold's static flag.
void restoreBody(const Talvek::EntityHandle& entity, float mass) {
    KinematicBodyHandle body = entity.Get<KinematicBodyHandle>();
    if (PhysicsBody* physics = bodyOf(body)) {
        physics->mass_ = mass;
        physics->flags_ &= ~PhysicsBody::MovingStaticBody;
    }
}

}  // namespace

const bool StatusEffectSystem::attributesRegistered_ = [] {
    using S = StatusEffectSystem;
    RegisterAttribute<S, uint32_t, &S::immunity_, &defaultImmunity_>("Immunity");
    RegisterAttribute<S, float, &S::paralyseFactor_, &defaultOne_>("ParalyseFactor");
    return true;
}();

Talvek::EntitySystem* StatusEffectSystem::Create() { return new StatusEffectSystem; }

bool StatusEffectSystem::Init() {
    RegisterColumn<&defaultOne_>(paralyseFactor_);
    RegisterColumn<&defaultZero_>(shockTime_);
    RegisterColumn<&defaultZero_>(entangleTime_);
    RegisterColumn<&defaultZero_>(pullTimeLeft_);
    RegisterColumn<&defaultZero_>(pullTime_);
    RegisterColumn<&defaultZero_>(pullStartHeight_);
    RegisterColumn<&defaultZero_>(pullPeakHeight_);
    RegisterColumn<&defaultZero_>(pullSpeed_);
    RegisterColumn<&defaultFlags_>(flags_);
    RegisterColumn<&defaultImmunity_>(immunity_);
    RegisterColumn<nullptr>(ownEntity_);
    RegisterColumn<nullptr>(rootsLink_);
    RegisterColumn<&defaultVector_>(pullTarget_);
    RegisterColumn<&defaultVector_>(pullVelocity_);
    RegisterColumn<&defaultZero_>(startYaw_);
    RegisterColumn<&defaultZero_>(targetYaw_);
    RegisterColumn<&defaultTurnTime_>(turnTimeLeft_);
    RegisterColumn<&defaultTurnTime_>(turnTime_);
    RegisterColumn<&defaultOne_>(storedMass_);
    return PostInit();
}

bool StatusEffectSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<StatusEffectSystem, &StatusEffectSystem::update_>(this));
    return true;
}

void StatusEffectSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    ownEntity_[i] = ComponentEntity(i);
    KinematicBodyHandle body = ownEntity_[i].Get<KinematicBodyHandle>();
    if (PhysicsBody* physics = bodyOf(body)) {
        storedMass_[i] = physics->mass_;
    }
}

void StatusEffectHandle::RequestPull(const Talvek::Vector3& point) {
    // Ending the hold here restores the body as the hold's own end does: a pull that nobody
    // answers must not leave a massless static body behind.
    if (Has(StatusEffectFlags::InEntangle)) {
        restoreBody(OwnEntity(), StoredMass());
    }
    Clear(StatusEffectFlags::InEntangle);
    Set(StatusEffectFlags::Pull);
    PullTarget(point);
    // The roots that held it let go now (which also forgets the link).
    const Talvek::EntityHandle roots = RootsLink();
    if (roots.Exists() && roots.GetWorld()->IsLive(roots.Handle())) {
        EntangleHandle entangle = roots.Get<EntangleHandle>();
        if (entangle.Exists()) {
            entangle.Release();
        }
    }
}

void StatusEffectHandle::StartPull(float speed) {
    const Talvek::EntityHandle entity = OwnEntity();
    KinematicBodyHandle body = entity.Get<KinematicBodyHandle>();
    Talvek::TransformHandle transform = entity.Get<Talvek::TransformHandle>();
    PhysicsBody* physics = bodyOf(body);
    if (physics == nullptr || !transform.Exists() || speed <= 0.0f) {
        return;   // nothing can fly: the request stays
    }
    PullSpeed(speed);
    physics->mass_ = StoredMass();

    const Talvek::Vector3 position = transform.WorldPosition();
    Talvek::Vector3 target = PullTarget();
    const float ground = GroundProbe::HeightAt(target.x, target.z, PROBE_FROM);
    target.y = ground <= NO_GROUND ? position.y : ground;
    PullTarget(target);

    Talvek::Vector3 d = target - position;
    const float distance = d.Length();
    PullTime(distance / speed);
    PullTimeLeft(PullTime());
    PullStartHeight(position.y);
    PullPeakHeight(distance * StatusEffectSystem::PULL_PEAK_SHARE + std::max(position.y, target.y));

    if (distance > 0.0f) {
        d /= distance;
    }
    const float a = d.Dot(Talvek::Vector3(0, 0, -1));
    const float b = d.Dot(Talvek::Vector3(1, 0, 0));
    StartYaw(transform.Rotation().y);
    TargetYaw(Talvek::Radian(std::atan2(-b, -a)).Degrees());
    TurnTime(PullTime() * StatusEffectSystem::PULL_TURN_SHARE);
    TurnTimeLeft(TurnTime());
    PullVelocity(d * speed);
    Clear(StatusEffectFlags::Pull);
    Set(StatusEffectFlags::InPull);
    if (distance <= 0.0f) {
        // Already on the target: land at once, so that no flag is left flying.
        PullTimeLeft(0.0f);
        Clear(StatusEffectFlags::InPull);
    }
}

void StatusEffectSystem::fly_(unsigned i, float dt) {
    KinematicBodyHandle body = ownEntity_[i].Get<KinematicBodyHandle>();
    Talvek::TransformHandle transform = ownEntity_[i].Get<Talvek::TransformHandle>();
    PhysicsBody* physics = bodyOf(body);
    if (physics == nullptr || !transform.Exists()) {
        return;
    }
    const float total = pullTime_[i];
    turnTimeLeft_[i] -= dt;
    const float s = turnTime_[i] > 0.0f ? std::clamp(1.0f - turnTimeLeft_[i] / turnTime_[i], 0.0f, 1.0f) : 1.0f;
    const float yaw = startYaw_[i] + Talvek::Interpolation::Linear(s) * (targetYaw_[i] - startYaw_[i]);

    float& left = pullTimeLeft_[i];
    left -= dt;
    float y;
    const Talvek::Vector3 position = transform.WorldPosition();
    if (left <= total * 0.5f) {
        physics->flags_ |= FALLING_FLAG;
        const float u = std::clamp(1.0f - (left / total) * 2.0f, 0.0f, 1.0f);
        y = pullPeakHeight_[i] + Talvek::Interpolation::EaseSquareIn(u) * (pullTarget_[i].y - pullPeakHeight_[i]);
        if (GroundProbe::FloorPlaneUnder(position.x, y, position.z) != nullptr) {
            left = 0.0f;
        }
    } else {
        const float u = std::clamp(2.0f - left / (total * 0.5f), 0.0f, 1.0f);
        y = pullStartHeight_[i] + Talvek::Interpolation::EaseSquareOut(u) * (pullPeakHeight_[i] - pullStartHeight_[i]);
    }
    body.UseHeightMap(0);
    body.Velocity(pullVelocity_[i]);
    transform.WorldPosition(Talvek::Vector3(physics->position_.x, y, physics->position_.z));
    const Talvek::Vector3 rotation = transform.Rotation();
    transform.Rotation(Talvek::Vector3(rotation.x, yaw, rotation.z));
    if (left <= 0.0f) {
        flags_[i] &= ~StatusEffectFlags::InPull;
        body.Velocity(Talvek::Vector3(0, 0, 0));
        body.UseHeightMap(1);
        physics->flags_ &= ~FALLING_FLAG;
        physics->mass_ = storedMass_[i];
    }
}

void StatusEffectSystem::update_(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        int32_t& flags = flags_[i];
        if ((flags & StatusEffectFlags::InPull) != 0 && pullTimeLeft_[i] > 0.0f) {
            fly_(i, dt);
        }
        // A timer already at 0 when its flag was set never ends: that is how a hold without
        // end is asked for.
        if ((flags & StatusEffectFlags::InLightning) != 0 && shockTime_[i] > 0.0f) {
            shockTime_[i] -= dt;
            if (shockTime_[i] <= 0.0f) {
                flags &= ~StatusEffectFlags::InLightning;
            }
        }
        if ((flags & StatusEffectFlags::InEntangle) != 0 && entangleTime_[i] > 0.0f) {
            entangleTime_[i] -= dt;
            if (entangleTime_[i] <= 0.0f) {
                flags &= ~StatusEffectFlags::InEntangle;
                restoreBody(ownEntity_[i], storedMass_[i]);
            }
        }
    }
}

}  // namespace Quillmoor
