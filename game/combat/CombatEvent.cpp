/*
 * Decides which combatants an attack hits and what the hit does to them. Fire walks the active
 * combat rows: passes_ applies the common rules and the event's own HitTest for its shape,
 * ApplyHit changes the row, and then the row's listeners are told. The cone, circle and charger
 * versions of ApplyHit call the base one for health and reaction and add knockback or turning of
 * their own. TestTargets asks the same question as Fire without changing anything. Mask, damage,
 * attack kind, source and shape must be filled in before either is called, and shapes are measured
 * on the ground plane.
 */
#include "game/combat/CombatEvent.h"

#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/World.h"
#include "game/movement/SteeringSystem.h"
#include "game/combat/CombatPlayerHooks.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/ShieldSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/presentation/EffectSetSystem.h"

namespace Quillmoor {

namespace {

// The player is recognised by component, not by name; an empty handle is simply not the player.
bool hasPlayer(const Talvek::EntityHandle& entity) {
    return entity.Exists() && entity.ComponentExists(ComponentTypeId::Layla);
}

// Drops the height, so the cone and circle tests hit a target above or below the attacker as if it
// stood level with it.
Talvek::Vector3 flat(Talvek::Vector3 v) {
    v.y = 0.0f;
    return v;
}

// Turns the target to face a point: yaw atan2(d.x, -d.z) in degrees, pitch and roll cleared.
void face(const Talvek::EntityHandle& target, const Talvek::Vector3& d) {
    Talvek::TransformHandle transform = target.Get<Talvek::TransformHandle>();
    if (transform.Exists()) {
        // Yaw 0 faces -z: a direction of (0, 0, -1) gives atan2(0, 1), which is 0 degrees, and (1,
        // 0, 0) gives 90.
        transform.Rotation(Talvek::Vector3(0, Talvek::Radian(std::atan2(d.x, -d.z)).Degrees(), 0));
    }
}

}  // namespace

// A shape that does not override this reaches no bare entity; Fire does not use it but goes
// through HitTest.
bool CombatEventBase::ReachesEntity(Talvek::World&, unsigned, float) { return false; }

bool CombatEventBase::sourceIsPlayer_() const { return hasPlayer(source); }

// The caller works out sourceIsPlayer once for the whole walk, which saves a component lookup per
// row. The method changes nothing, so TestTargets can share it with Fire.
bool CombatEventBase::passes_(CombatSystem& s, unsigned i, bool sourceIsPlayer) {
    if (s.hittable_[i] == 0 || s.health_[i] <= 0.0f) {
        return false;
    }
    const uint32_t faction = s.faction_[i];
    // One shared bit is enough, so a mask of several factions accepts a combatant of any of them;
    // a mask of 0 hits nobody.
    if ((faction & factionMask) == 0) {
        return false;
    }
    if ((faction & CombatFaction::PLAYER) != 0 && s.invulnerability_[i] > 0.0f) {
        return false;
    }
    if (!sourceIsPlayer && (faction & CombatFaction::ENEMY) != 0 && s.knockbackTimeLeft_[i] > 0.0f) {
        return false;   // a combatant in knockback is hit only by the player
    }
    const Talvek::EntityHandle entity = s.ComponentEntity(i);
    // An attacker never hits itself, even when its own faction is in the mask.
    if (source.Exists() && entity.Handle() == source.Handle()) {
        return false;
    }
    if (s.vulnerabilityCode_[i] == VulnerabilityCode::E) {
        return false;
    }
    // Every rule only skips, so their order decides nothing but the cost: the shape test, on
    // the kept transform, runs before the Enemy lookup that only a few targets get to.
    if (!HitTest(*s.World(), entity.Handle(), s, i)) {
        return false;
    }
    EnemyHandle enemy = entity.Get<EnemyHandle>();
    // An enemy still in its Birth state cannot be hit.
    return !(enemy.Exists() && enemy.LastState() == EnemyState::Birth);
}

void CombatEventBase::Fire(CombatSystem& s) {
    const bool player = sourceIsPlayer_();
    Talvek::World& world = *s.World();
    for (Talvek::EntitySystem::ComponentIterator it = s.ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!passes_(s, i, player)) {
            continue;
        }
        ApplyHit(world, s.ComponentEntity(i).Handle(), s, i);
        // Listeners run after the hit, so they see the reduced health and the new reaction. They
        // get a pointer to an event that often lives on the caller's stack, so they must not keep
        // it.
        s.hitListeners_[i].Invoke(this);
    }
}

// Stops at the first combatant that would be hit.
bool CombatEventBase::TestTargets(CombatSystem& s) {
    const bool player = sourceIsPlayer_();
    for (Talvek::EntitySystem::ComponentIterator it = s.ActiveComponentIterator(); it.Valid(); ++it) {
        if (passes_(s, *it, player)) {
            return true;
        }
    }
    return false;
}

// A guarding combatant's shield takes the blow divided by its own divisor; heavy and flying
// blows reach it whole.
void CombatEventBase::damageShield_(Talvek::World& world, const Talvek::EntityHandle& shieldEntity) const {
    // The row keeps a handle to a separate entity, which may have been removed since, so it is
    // checked before use.
    if (!shieldEntity.Exists() || !world.IsLive(shieldEntity.Handle())) {
        return;
    }
    ShieldHandle shield = shieldEntity.Get<ShieldHandle>();
    if (!shield.Exists()) {
        return;
    }
    const bool whole = attackKind == AttackKind::Heavy || attackKind == AttackKind::Flying;
    // Starts from the full damage, not from what guarding left for the bearer: with damage 30 and
    // a shield divisor of 3, a light blow costs the shield 10 and a heavy one 30.
    shield.Damage(damage / (whole ? 1.0f : shield.GuardDivision()));
}

void CombatEventBase::ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& s, unsigned i) {
    const Talvek::EntityHandle target(&world, targetId);
    // Only code V loses health. A combatant with another code that gets here keeps its health but
    // can still be given a reaction.
    const bool vulnerable = s.vulnerabilityCode_[i] == VulnerabilityCode::V;
    if (vulnerable) {
        EnemyHandle enemy = target.Get<EnemyHandle>();
        const bool guarding = enemy.Exists() && enemy.Guard() != 0;
        const float divisor = guarding ? s.guardDivision_[i] : 1.0f;
        // With damage 30 and a guard divisor of 3 a guarding enemy loses 10. Health may fall below
        // 0; passes_ then skips the row for later events.
        s.health_[i] -= damage / divisor;
        // Negative damage heals, up to the maximum.
        if (s.health_[i] > s.maxHealth_[i]) {
            s.health_[i] = s.maxHealth_[i];
        }
        s.hitThisFrame_[i] = 1;
        if (guarding) {
            damageShield_(world, s.shieldEntity_[i]);
        }
    }
    // A tolerant combatant shrugs off blows until the total breaks through: with 50 left, hits of
    // 20 leave 30, 10 and -10, and only the third sets a reaction. Guarding does not lessen what
    // is taken off here. When the combatant is not vulnerable, the attack kind decides as for any
    // other.
    if (s.tolerance_[i] > 0.0f && vulnerable) {
        s.toleranceLeft_[i] -= damage;
        if (s.toleranceLeft_[i] <= 0.0f) {
            s.reactionCode_[i] = AttackKind::Counter;
        }
    } else {
        switch (attackKind) {
        case AttackKind::Light: s.reactionCode_[i] = 1; break;
        case AttackKind::Heavy: s.reactionCode_[i] = 2; break;
        case AttackKind::Flying:
        case AttackKind::Counter: s.reactionCode_[i] = 3; break;
        default: break;   // None, Entangle, Lightning and Pull leave the reaction
        }
    }
    // The player's share: a strong blow shakes her camera; a hit on a vulnerable target counts
    // for her combo and, from a mana-giving blow, pays mana.
    if (source.Exists()) {
        CombatPlayerHooks::HitDealt(source, attackKind, vulnerable, givesMana);
    }
}

bool ConicAttackEvent::Reaches(const Talvek::Vector3& p, float r) const {
    if (angle <= 0.0f) {
        return false;   // a cone without opening reaches nothing (and has no sine to divide by)
    }
    const Talvek::Vector3 apex3(apex.x, 0, apex.y);
    const Talvek::Vector3 d = flat(p - apex3);
    // The target counts by its edge: with range 2 and radius 0.5 its centre may be 2.5 away.
    const float reach = r + range;
    if (d.LengthSquared() > reach * reach) {
        return false;
    }
    // Narrower cones refuse any centre behind the true apex, which the widened cone below could
    // otherwise accept. From 180 degrees on, such a centre may count.
    if (angle < 180.0f && d.Dot(direction) < 0.0f) {
        return false;
    }
    const Talvek::Vector3 c = direction.Normalized();
    const float h = Talvek::Degree(angle * 0.5f).Radians();
    // Widen the cone by the target's radius: move the apex back along the axis.
    const Talvek::Vector3 a = apex3 - c * (r / std::sin(h));
    Talvek::Vector3 e = flat(p - a);
    const float length = e.Length();
    if (length <= 0.0f) {
        return true;   // on the moved apex itself
    }
    e /= length;
    // Inside when the angle to the axis is at most h; the cosine falls as the angle grows, hence
    // the turned comparison.
    return std::cos(h) <= e.Dot(c);
}

bool ConicAttackEvent::ReachesEntity(Talvek::World& world, unsigned entityId, float radius) {
    return Reaches(CombatSystem::WorldPositionOf(Talvek::EntityHandle(&world, entityId)), radius);
}

// Takes position and radius from the combat row, where ReachesEntity reads the entity's position
// and is given the radius.
bool ConicAttackEvent::HitTest(Talvek::World&, unsigned, CombatSystem& s, unsigned i) {
    return Reaches(s.WorldPosition(i), s.RadiusOf(i));
}

void ConicAttackEvent::ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& s, unsigned i) {
    const Talvek::EntityHandle target(&world, targetId);
    CombatHandle combat = s.Handle(i);
    const Talvek::Vector3 p = s.WorldPosition(i);
    if (auto* effects = static_cast<EffectSetSystem*>(world.SystemByType(EffectSetSystem::Id))) {
        Talvek::Vector3 attacker = CombatSystem::WorldPositionOf(source);
        CombatHandle sourceCombat;
        if (source.Exists()) {
            sourceCombat = source.Get<CombatHandle>();
        }
        if (sourceCombat.Exists()) {
            attacker.y += sourceCombat.YCenter();
        }
        Talvek::Vector3 point = p;
        point.y += combat.YCenter();
        Talvek::Vector3 d = attacker - point;
        // When both centres coincide there is no direction to normalise, and the effect appears
        // practically at the target's centre.
        if (d.LengthSquared() > Talvek::Math::EPSILON * Talvek::Math::EPSILON) {
            d.Normalize();
        }
        // On the target's surface towards the attacker: with radius 0.5 and the attacker to the +x
        // side, 0.5 along x from the centre.
        effects->EmitEffect0(point + d * combat.Radius());
    }

    CombatEventBase::ApplyHit(world, targetId, s, i);

    // Combatants with tolerance keep the knockback direction they had.
    if (combat.Tolerance() <= 0.0f) {
        const Talvek::Vector2 v(p.x - apex.x, p.z - apex.y);
        Talvek::Vector3 knockback;
        if (v.LengthSquared() > 0.0f) {
            knockback = Talvek::Vector3(v.x, 0, v.y);
        } else {
            Talvek::TransformHandle transform = target.Get<Talvek::TransformHandle>();
            // A target right on the apex has no direction away from it. Characters look along the
            // negated Forward, as InitFromPlayerSwing shows, so this pushes it backwards.
            knockback = transform.Exists() ? transform.World().Forward() : Talvek::Vector3(0, 0, 1);
        }
        combat.KnockbackDirection(knockback.Normalized());
    }
    if (!hasPlayer(target)) {
        SteeringHandle steering = target.Get<SteeringHandle>();
        if (steering.Exists() && combat.TurnWhenFlinch() != 0) {
            // Looks at the apex at the target's own height, which keeps the turn level. The player
            // is left out, so a hit does not turn her.
            SteeringSystem::TurnTo(Talvek::Vector3(apex.x, p.y, apex.y), steering);
        }
    }
}

// Fills the cone from the player's swing in progress. The event's attack kind is handed in with
// the swing and the resulting kind is taken back. Without a current swing the event stays as it
// was, so the caller has to notice that itself.
void ConicAttackEvent::InitFromPlayerSwing(Talvek::World& world, unsigned playerId) {
    const Talvek::EntityHandle player(&world, playerId);
    CombatPlayerHooks::Swing swing;
    swing.attackKind = attackKind;
    if (!CombatPlayerHooks::CurrentSwing(player, swing)) {
        return;
    }
    factionMask = CombatFaction::ENEMY | CombatFaction::NEUTRAL | CombatFaction::SWITCH;
    damage = swing.damage;
    attackKind = swing.attackKind;
    angle = swing.angle;
    range = swing.range;
    const Talvek::TransformHandle transform = player.Get<Talvek::TransformHandle>();
    if (transform.Exists()) {
        // Forward points out of the back, so the cone opens along its negation.
        direction = -transform.World().Forward();
        const Talvek::Vector3 at = transform.WorldPosition();
        apex = Talvek::Vector2(at.x, at.z);
    }
    source = player;
    givesMana = true;
}

bool ConicAttackEvent::PlayerSwingReaches(Talvek::World& playerWorld, unsigned playerId, Talvek::World& targetWorld,
                                          unsigned targetId) {
    ConicAttackEvent cone;
    cone.InitFromPlayerSwing(playerWorld, playerId);
    CombatHandle target = Talvek::EntityHandle(&targetWorld, targetId).Get<CombatHandle>();
    // A zero mask here means that InitFromPlayerSwing found no swing and filled nothing in.
    if (!target.Exists() || cone.factionMask == 0) {
        return false;
    }
    // Tests the shape alone, without passes_: a dead or invulnerable target can count as reached.
    // Only positions are compared, so the player and the target may belong to different worlds.
    return cone.HitTest(targetWorld, targetId, *target.System(), *target.Component());
}

bool CircularAttackEvent::HitTest(Talvek::World&, unsigned, CombatSystem& s, unsigned i) {
    const Talvek::Vector3 d = flat(s.WorldPosition(i) - Talvek::Vector3(centre.x, 0, centre.y));
    // Touching edges count: an attack radius of 3 and a target radius of 0.5 reach to 3.5 between
    // centres.
    const float reach = s.RadiusOf(i) + radius;
    return d.LengthSquared() <= reach * reach;
}

void CircularAttackEvent::ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& s, unsigned i) {
    CombatEventBase::ApplyHit(world, targetId, s, i);
    const Talvek::EntityHandle target(&world, targetId);
    CombatHandle combat = s.Handle(i);
    const Talvek::Vector3 p = s.WorldPosition(i);
    if (hasPlayer(target)) {
        Talvek::Vector2 v(p.x, p.z);
        const Talvek::Vector2 off(v.x - centre.x, v.y - centre.y);
        // A player standing on the centre has no direction away from it; the nudge gives one,
        // roughly (0.71, 0, 0.71) once normalised.
        if (off.LengthSquared() < Talvek::Math::EPSILON * Talvek::Math::EPSILON) {
            v += Talvek::Vector2(0.01f, 0.01f);
        }
        combat.KnockbackDirection(Talvek::Vector3(v.x - centre.x, 0, v.y - centre.y).Normalized());
    } else if (combat.TurnWhenFlinch() != 0) {
        // Others are turned towards the centre and get no knockback direction here.
        face(target, Talvek::Vector3(centre.x, p.y, centre.y) - p);
    }
}

void ChargerBashEvent::ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& s, unsigned i) {
    CombatEventBase::ApplyHit(world, targetId, s, i);
    const Talvek::EntityHandle target(&world, targetId);
    CombatHandle combat = s.Handle(i);
    const Talvek::Vector3 p = s.WorldPosition(i);
    // Pushes the target sideways out of the charge, to the side it already stands on. Charging
    // along (0, 1) gives side (-1, 0); a target at offset (2, 5) has a dot product of -2, so the
    // side flips to (1, 0). A target exactly on the line keeps the first side.
    Talvek::Vector2 side(-chargeDirection.y, chargeDirection.x);
    const Talvek::Vector2 w(p.x - centre.x, p.z - centre.y);
    if (side.Dot(w) < 0.0f) {
        side = Talvek::Vector2(-side.x, -side.y);
    }
    const Talvek::Vector3 knockback = Talvek::Vector3(side.x, 0, side.y).Normalized();
    combat.KnockbackDirection(knockback);
    if (combat.TurnWhenFlinch() != 0) {
        // Turns the target the way it is pushed, away from the charge line; unlike the other
        // shapes this makes no exception for the player.
        face(target, knockback);
    }
}

}  // namespace Quillmoor
