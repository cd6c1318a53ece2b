#include "game/ai/AttackActions.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/World.h"
#include "game/ai/ActionSupport.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/ai/NodeFactory.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EntangleSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/enemies/ChargerSystem.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {


namespace {

const ActionRegistrar<KillEnemyAction> killRegistrar(KillEnemyAction::Id);
const ActionRegistrar<ExecuteAttackEnemyAction> attackRegistrar(ExecuteAttackEnemyAction::Id);
const ActionRegistrar<ExecuteLeapEnemyAction> leapRegistrar(ExecuteLeapEnemyAction::Id);
const ActionRegistrar<ExecuteFlinchEnemyAction> flinchRegistrar(ExecuteFlinchEnemyAction::Id);
const ActionRegistrar<ExecuteKnockbackEnemyAction> knockbackRegistrar(ExecuteKnockbackEnemyAction::Id);
const ActionRegistrar<ExecuteEntangleEnemyAction> entangleRegistrar(ExecuteEntangleEnemyAction::Id);
const ActionRegistrar<ExecuteLightningEnemyAction> lightningRegistrar(ExecuteLightningEnemyAction::Id);
const ActionRegistrar<ExecutePullEnemyAction> pullRegistrar(ExecutePullEnemyAction::Id);
const ActionRegistrar<ExecuteChargeEnemyAction> chargeRegistrar(ExecuteChargeEnemyAction::Id);
const ActionRegistrar<ChargerMountedAction> mountedRegistrar(ChargerMountedAction::Id);
const ActionRegistrar<ChargerChargeAction> chargerRegistrar(ChargerChargeAction::Id);

// Below the floor planes: the ground probe then reads the tile map alone.
constexpr float TILE_MAP_ONLY = -65536.0f;

const Talvek::Vector3 ZERO(0.0f, 0.0f, 0.0f);

// Sets the velocity of the entity's body when it has one.
void stopBody(const Talvek::EntityHandle& entity) {
    KinematicBodyHandle body = entity.Get<KinematicBodyHandle>();
    if (body.Exists()) {
        body.Velocity(ZERO);
    }
}

// Releases the roots that hold the entity, when its status effect links live ones.
void releaseRoots(const Talvek::EntityHandle& entity) {
    const StatusEffectHandle status = entity.Get<StatusEffectHandle>();
    if (!status.Exists()) {
        return;
    }
    const Talvek::EntityHandle roots = status.RootsLink();
    if (!roots.Exists() || roots.GetWorld() == nullptr || !roots.GetWorld()->IsLive(roots.Handle())) {
        return;
    }
    EntangleHandle entangle = roots.Get<EntangleHandle>();
    if (entangle.Exists()) {
        entangle.Release();
    }
}

}  // namespace

int KillEnemyAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    const Talvek::EntityHandle owner = OwnerEntity();
    Enemy().State(EnemyState::Death);
    const CombatHandle combat = owner.Get<CombatHandle>();
    if (combat.Exists()) {
        combat.KillListeners().Invoke(nullptr);
    }
    releaseRoots(owner);
    const KinematicBodyHandle body = owner.Get<KinematicBodyHandle>();
    if (body.Exists() && body.Body() != nullptr) {
        body.Body()->mass_ = 1.0f;
    }
    return StatusSuccess;
}

void ExecuteAttackEnemyAction::DeclareProperties() {
    AddProperty<&ExecuteAttackEnemyAction::angle_>("Angle");
    AddProperty<&ExecuteAttackEnemyAction::range_>("Range");
    AddProperty<&ExecuteAttackEnemyAction::damage_>("Damage");
    AddProperty<&ExecuteAttackEnemyAction::damageType_>("DamageType");
}

int ExecuteAttackEnemyAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    const Talvek::EntityHandle owner = OwnerEntity();
    const CombatHandle target = Enemy().Target().Get<CombatHandle>();
    const Talvek::TransformHandle transform = owner.Get<Talvek::TransformHandle>();
    CombatSystem* combat = ActionSupport::Combat(owner);
    if (!target.Exists() || !transform.Exists() || combat == nullptr) {
        return StatusError;
    }
    ConicAttackEvent swing;
    swing.source = owner;
    swing.factionMask = target.Faction();
    swing.damage = damage_;
    swing.attackKind = int32_t(damageType_);
    // The apex is the local position: enemies are roots, so it is the world one.
    swing.apex = Talvek::Vector2(transform.Position().x, transform.Position().z);
    swing.direction = -transform.World().Forward();
    swing.angle = angle_;
    swing.range = range_;
    swing.Fire(*combat);
    return StatusSuccess;
}

void ExecuteLeapEnemyAction::DeclareProperties() {
    AddProperty<&ExecuteLeapEnemyAction::radius_>("Radius");
    AddProperty<&ExecuteLeapEnemyAction::speed_>("Speed");
    AddProperty<&ExecuteLeapEnemyAction::damage_>("Damage");
    AddProperty<&ExecuteLeapEnemyAction::maxLeapDist_>("MaxLeapDist");
    AddProperty<&ExecuteLeapEnemyAction::height_>("Height");
}

int ExecuteLeapEnemyAction::Execute(float dt) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    const Talvek::EntityHandle owner = OwnerEntity();
    const CombatHandle target = Enemy().Target().Get<CombatHandle>();
    const CombatHandle own = owner.Get<CombatHandle>();
    Talvek::TransformHandle transform = owner.Get<Talvek::TransformHandle>();
    KinematicBodyHandle body = owner.Get<KinematicBodyHandle>();
    if (!target.Exists() || !own.Exists() || !transform.Exists() || !body.Exists()) {
        return StatusError;
    }
    if (timeLeft_ <= 0.0f) {
        const Talvek::Vector3 at = transform.WorldPosition();
        Talvek::Vector3 offset = Enemy().TargetPosition() - at;
        offset.y = 0.0f;
        const float distance = offset.Length() - target.Radius() - own.Radius();
        const float length = std::min(distance, maxLeapDist_);
        // A speed of 0 or less covers nothing, as a leap with no room does: it starts over
        // on the next run instead of flying for ever (or for NaN seconds).
        totalTime_ = timeLeft_ = speed_ > 0.0f ? length / speed_ : 0.0f;
        startHeight_ = GroundProbe::HeightAt(at.x, at.z, TILE_MAP_ONLY);
        return StatusFailure;
    }
    timeLeft_ -= dt;
    body.Velocity(Enemy().TargetDirection() * speed_);
    const float f = std::min((totalTime_ - timeLeft_) / totalTime_, 1.0f);
    const float base = Talvek::Interpolation::Linear(f) * (Enemy().TargetPosition().y - startHeight_) + startHeight_;
    const float g = f < 0.5f ? 2.0f * f : 1.0f - 2.0f * (f - 0.5f);
    const float arc = Talvek::Interpolation::EaseSquareOut(g) * height_;
    Talvek::Vector3 position = transform.Position();
    position.y = arc + base;
    transform.Position(position);
    if (timeLeft_ > 0.0f) {
        return StatusFailure;
    }
    timeLeft_ = 0.0f;
    if (body.Body() != nullptr) {
        body.Body()->velocity_ = ZERO;
    }
    const Talvek::Vector3 at = transform.WorldPosition();
    position = transform.Position();
    position.y = GroundProbe::HeightAt(at.x, at.z, TILE_MAP_ONLY);
    transform.Position(position);
    CombatSystem* combat = ActionSupport::Combat(owner);
    if (combat != nullptr) {
        const Talvek::Vector3 centre = at + Enemy().TargetDirection() * landingOffset_;
        CircularAttackEvent landing;
        landing.centre = Talvek::Vector2(centre.x, centre.z);
        landing.damage = damage_;
        landing.radius = radius_;
        landing.attackKind = AttackKind::Heavy;
        landing.source = owner;
        landing.factionMask = target.Faction();
        landing.Fire(*combat);
    }
    return StatusSuccess;
}

void ExecuteFlinchEnemyAction::DeclareProperties() {
    AddProperty<&ExecuteFlinchEnemyAction::knockbackDistance_>("KnockbackDistance");
    AddProperty<&ExecuteFlinchEnemyAction::knockbackDuration_>("KnockbackDuration");
    AddProperty<&ExecuteFlinchEnemyAction::stunDuration_>("StunDuration");
}

int ExecuteFlinchEnemyAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    CombatHandle combat = owner.Get<CombatHandle>();
    if (!combat.Exists()) {
        return StatusError;
    }
    combat.ReactionCode(0);
    combat.ToleranceLeft(combat.Tolerance());
    combat.KnockbackTimeLeft(knockbackDuration_);
    // No duration, no knockback: its speed is 0 rather than a division by zero.
    combat.KnockbackSpeed(knockbackDuration_ > 0.0f ? knockbackDistance_ / knockbackDuration_ : 0.0f);
    combat.StunTime(stunDuration_);
    if (combat.Tolerance() <= 0.0f) {
        ActionSupport::StopSteering(owner);
    }
    return StatusSuccess;
}

int ExecuteKnockbackEnemyAction::Execute(float dt) {
    const Talvek::EntityHandle owner = OwnerEntity();
    CombatHandle combat = owner.Get<CombatHandle>();
    KinematicBodyHandle body = owner.Get<KinematicBodyHandle>();
    if (!combat.Exists() || !body.Exists()) {
        return StatusError;
    }
    combat.KnockbackTimeLeft(combat.KnockbackTimeLeft() - dt);
    if (combat.KnockbackTimeLeft() > 0.0f) {
        body.Velocity(combat.KnockbackDirection() * combat.KnockbackSpeed());
        return StatusFailure;
    }
    const StatusEffectHandle status = owner.Get<StatusEffectHandle>();
    if (status.Exists() && status.PullTimeLeft() > 0.0f) {
        return StatusSuccess;   // the pull moves the body
    }
    body.Velocity(ZERO);
    return StatusSuccess;
}

void ExecuteEntangleEnemyAction::DeclareProperties() {
    AddProperty<&ExecuteEntangleEnemyAction::entangleDuration_>("EntangleDuration");
    AddProperty<&ExecuteEntangleEnemyAction::entangleScale_>("EntangleScale");
}

int ExecuteEntangleEnemyAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    StatusEffectHandle status = owner.Get<StatusEffectHandle>();
    KinematicBodyHandle body = owner.Get<KinematicBodyHandle>();
    const auto transform = owner.Get<Talvek::TransformHandle>();
    Talvek::World* world = owner.GetWorld();
    if (!status.Exists() || !body.Exists() || body.Body() == nullptr || !transform.Exists() || world == nullptr) {
        return StatusError;
    }
    Talvek::ConceptData* roots = world->CreateConceptInstance("EntanglingRoots");
    if (roots == nullptr) {
        return StatusError;
    }
    status.EntangleTime(entangleDuration_);
    status.Clear(StatusEffectFlags::Entangle);
    status.Set(StatusEffectFlags::InEntangle);
    releaseRoots(owner);
    ActionSupport::StopSteering(owner);
    body.Velocity(ZERO);
    // Held in place: the status-effect update gives the mass back when the hold runs out.
    body.Body()->mass_ = 0.0f;
    body.Body()->flags_ |= PhysicsBody::MovingStaticBody;

    Talvek::ConceptModifier modifier(roots);
    const Talvek::Vector3 at = transform.WorldPosition();
    const Talvek::Vector3 scale(entangleScale_, entangleScale_, entangleScale_);
    const auto held = int32_t(owner.Handle());
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &at);
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Scale", &scale);
    modifier.SetAttribute(ComponentTypeId::Entangle, "Duration", &entangleDuration_);
    modifier.SetAttribute(ComponentTypeId::Entangle, "Entity", &held);
    Talvek::EntityHandle grown;
    world->CreateEntityImmediate(grown, roots, Talvek::EntityHandle::None);
    status.RootsLink(grown);
    return StatusSuccess;
}

void ExecuteLightningEnemyAction::DeclareProperties() {
    AddProperty<&ExecuteLightningEnemyAction::duration_>("Duration");
}

int ExecuteLightningEnemyAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    StatusEffectHandle status = owner.Get<StatusEffectHandle>();
    if (status.Exists()) {
        status.Clear(StatusEffectFlags::Lightning);
        status.Set(StatusEffectFlags::InLightning);
    }
    ActionSupport::StopSteering(owner);
    stopBody(owner);
    return StatusSuccess;
}

void ExecutePullEnemyAction::DeclareProperties() { AddProperty<&ExecutePullEnemyAction::pullSpeed_>("PullSpeed"); }

int ExecutePullEnemyAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    StatusEffectHandle status = owner.Get<StatusEffectHandle>();
    if (!status.Exists()) {
        return StatusError;
    }
    status.StartPull(pullSpeed_);
    ActionSupport::StopSteering(owner);
    stopBody(owner);
    return StatusSuccess;
}

void ExecuteChargeEnemyAction::DeclareProperties() {
    AddProperty<&ExecuteChargeEnemyAction::range_>("Range");
    AddProperty<&ExecuteChargeEnemyAction::speed_>("Speed");
    AddProperty<&ExecuteChargeEnemyAction::target_>("Target");
}

int ExecuteChargeEnemyAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const Talvek::EntityHandle target = ActionSupport::NamedEntity(owner, target_);
    const auto to = target.Get<Talvek::TransformHandle>();
    const auto from = owner.Get<Talvek::TransformHandle>();
    if (!to.Exists() || !from.Exists() || !Enemy().Exists()) {
        return StatusError;
    }
    Enemy().Target(target);
    Enemy().TargetDirection((to.WorldPosition() - from.WorldPosition()).Normalized());
    Enemy().Speed(speed_);
    Enemy().ChargeTimer(range_ / speed_);
    return StatusSuccess;
}

int ChargerMountedAction::Execute(float) {
    const ChargerHandle charger = OwnerEntity().Get<ChargerHandle>();
    return charger.Exists() && charger.IsMounted() ? StatusSuccess : StatusFailure;
}

void ChargerChargeAction::DeclareProperties() {
    AddProperty<&ChargerChargeAction::velocity_>("Velocity");
    AddProperty<&ChargerChargeAction::accelerationTime_>("AccelerationTime");
    AddProperty<&ChargerChargeAction::damage_>("Damage");
    AddProperty<&ChargerChargeAction::enemyDamage_>("EnemyDamage");
    AddProperty<&ChargerChargeAction::damageRadius_>("DamageRadius");
}

int ChargerChargeAction::Execute(float dt) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const int32_t tick = BehaviorTreeSystem::Tick(owner);
    int32_t d = tick - lastTick_;
    if (d < 0) {
        d += BehaviorTreeSystem::TICK_WRAP;
    }
    if (lastTick_ <= 0 || d != 1) {
        elapsed_ = 0.0f;
    }
    elapsed_ += dt;
    lastTick_ = tick;
    float t = elapsed_ / accelerationTime_;
    t = std::isnan(t) ? 1.0f : std::clamp(t, 0.0f, 1.0f);

    const Talvek::TransformHandle transform = owner.Get<Talvek::TransformHandle>();
    KinematicBodyHandle body = owner.Get<KinematicBodyHandle>();
    if (!transform.Exists() || !body.Exists()) {
        return StatusSuccess;
    }
    const float r = Talvek::Degree(transform.Rotation().y - 90.0f).Radians();
    const Talvek::Vector3 direction(std::cos(r), 0.0f, std::sin(r));
    body.Velocity(direction * (Talvek::Interpolation::EaseCubicIn(t) * velocity_));

    if (CombatSystem* combat = ActionSupport::Combat(owner)) {
        const Talvek::Vector3 at = transform.WorldPosition();
        ChargerBashEvent bash;
        bash.chargeDirection = Talvek::Vector2(direction.x, direction.z);
        bash.damage = damage_;
        bash.attackKind = AttackKind::Flying;
        bash.centre = Talvek::Vector2(at.x, at.z);
        bash.radius = damageRadius_;
        bash.source = owner;
        bash.factionMask = CombatFaction::PLAYER;
        bash.Fire(*combat);
        bash.factionMask = CombatFaction::ENEMY;
        bash.damage = enemyDamage_;
        bash.Fire(*combat);
    }
    if (const KinematicBody* own = body.Body()) {
        for (const PhysicsBody* touched : own->touched_) {
            if (touched == HeightMapCollision::WallBody() ||
                (touched->mass_ == 0.0f && !touched->Has(PhysicsBody::MovingStaticBody))) {
                return StatusSuccess;
            }
        }
    }
    return StatusFailure;
}

}  // namespace Quillmoor
