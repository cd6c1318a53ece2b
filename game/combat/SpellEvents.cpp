/*
 * Decides what the player's drawn spells and the chain bolt hit, and what each hit does. Screen
 * points become world rays or ground points, which the HitTest methods compare with a target's
 * position and radius. The slash works in two passes: Fire first gathers its targets in hitList,
 * then resolve_ picks one outcome for the whole stroke, a cut, a pull or a chain. The entangle
 * spell builds its side planes and leaves the rest to the base Fire. Stroke data must be set
 * before Fire, since the geometry is derived from it there.
 */
#include "game/combat/SpellEvents.h"

#include <cmath>

#include "engine/world/ConceptModifier.h"
#include "engine/world/World.h"
#include "game/movement/SteeringSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/GroundPick.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/combat/EnemySystem.h"

namespace Quillmoor {

namespace {

Talvek::Vector3 xyz(const Talvek::Vector4& v) { return Talvek::Vector3(v.x, v.y, v.z); }

// The result starts at the origin, so it has a defined value even when the pick writes nothing.
Talvek::Vector3 groundUnder(const Talvek::Vector2& screen, float height) {
    Talvek::Vector3 out(0, 0, 0);
    PickGroundPoint(out, screen, height);
    return out;
}

StatusEffectHandle statusOf(const Talvek::EntityHandle& entity) {
    StatusEffectHandle status = entity.Get<StatusEffectHandle>();
    return status;
}

// A target's centre: its world position raised by its "YCenter".
Talvek::Vector3 centreOf(const CombatHandle& combat, const Talvek::Vector3& position) {
    return Talvek::Vector3(position.x, position.y + combat.YCenter(), position.z);
}

// The target's own factor scales the time: 4 seconds at a factor of 0.5 become 2. Targets without
// status effects are left alone.
void shock(const Talvek::EntityHandle& target, float time) {
    StatusEffectHandle status = statusOf(target);
    if (status.Exists()) {
        status.Set(StatusEffectFlags::Lightning);
        status.ShockTime(status.ParalyseFactor() * time);
    }
}

}  // namespace

// ---- slash ----

bool SlashSpellEvent::skips_(CombatSystem& s, unsigned i, bool sourceIsPlayer) {
    // True means the slash passes this row by. The plain state checks run first and the geometric
    // HitTest last, so the ground picks are made only for targets that could be hit at all.
    CombatHandle combat = s.Handle(i);
    const Talvek::EntityHandle entity = s.ComponentEntity(i);
    if (combat.Health() <= 0.0f) {
        // The dead are cut only while shocked (or when they have no status effects at all).
        const StatusEffectHandle status = statusOf(entity);
        if (status.Exists() && !status.Has(StatusEffectFlags::InLightning)) {
            return true;
        }
    }
    const uint32_t faction = combat.Faction();
    if ((faction & factionMask) == 0) {
        return true;
    }
    if ((faction & CombatFaction::PLAYER) != 0 && combat.Invulnerability() > 0.0f) {
        return true;
    }
    // Enemies still being knocked back are spared by slashes from others, while the player's own
    // slash can hit them again.
    if (!sourceIsPlayer && (faction & CombatFaction::ENEMY) != 0 && combat.KnockbackTimeLeft() > 0.0f) {
        return true;
    }
    EnemyHandle enemy = entity.Get<EnemyHandle>();
    if (enemy.Exists() && enemy.LastState() == EnemyState::Birth) {
        return true;
    }
    if (combat.VulnerabilityCode() == VulnerabilityCode::E) {
        return true;
    }
    return !HitTest(*s.World(), entity.Handle(), s, i);
}

void SlashSpellEvent::Fire(CombatSystem& s) {
    // Corners 0 and 1 are the ray through the stroke's first point at depths 0 and 1; corners 2
    // and 3 are the same for the last point. The cut plane holds both rays.
    corners[0] = Talvek::Vector4(UnprojectScreenPoint(firstPoint, 0.0f), 1.0f);
    corners[1] = Talvek::Vector4(UnprojectScreenPoint(firstPoint, 1.0f), 1.0f);
    corners[2] = Talvek::Vector4(UnprojectScreenPoint(lastPoint, 0.0f), 1.0f);
    corners[3] = Talvek::Vector4(UnprojectScreenPoint(lastPoint, 1.0f), 1.0f);
    const Talvek::Vector3 c0 = xyz(corners[0]), c1 = xyz(corners[1]), c2 = xyz(corners[2]), c3 = xyz(corners[3]);
    const Talvek::Vector3 normal = (c1 - c0).Cross(c2 - c0);
    // Coinciding ends give no cut plane: such a slash hits only under its ends.
    flat_ = normal.LengthSquared() <= 0.0f;
    cutNormal = flat_ ? Talvek::Vector3(0, 0, 0) : normal.Normalized();
    // Both side normals point into the stroke, hence the reversed c2 - c3. With c0 at the origin,
    // c1 at (0,0,1), c2 at (1,0,0) and c3 at (1,0,1), the cut normal is +y, the first side normal
    // +x and the second -x. They stay unnormalised because HitTest uses only the sign.
    firstSideNormal = cutNormal.Cross(c1 - c0);
    secondSideNormal = cutNormal.Cross(c2 - c3);
    cutPoint = firstSidePoint = c0;
    secondSidePoint = c2;

    const bool player = sourceIsPlayer_();
    Talvek::World& world = *s.World();
    for (Talvek::EntitySystem::ComponentIterator it = s.ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (skips_(s, i, player)) {
            continue;
        }
        // This only records the target; damage waits for resolve_, as the outcome depends on the
        // whole list. The listeners therefore run before the slash has done any damage.
        ApplyHit(world, s.ComponentEntity(i).Handle(), s, i);
        s.Handle(i).HitListeners().Invoke(this);
    }
    resolve_(s);
}

// A target is hit when either end of the stroke lands within its radius, or when the cut passes
// through it between the two ends. The ground picks are made at the height of the target's centre.
bool SlashSpellEvent::HitTest(Talvek::World&, unsigned, CombatSystem& s, unsigned i) {
    const CombatHandle combat = s.Handle(i);
    const Talvek::Vector3 p = centreOf(combat, s.WorldPosition(i));
    const float r = combat.Radius();
    if ((groundUnder(firstPoint, p.y) - p).LengthSquared() <= r * r ||
        (groundUnder(lastPoint, p.y) - p).LengthSquared() <= r * r) {
        return true;
    }
    if (flat_) {
        return false;
    }
    // Signed distance from the cut plane, squared so that both sides count alike: with radius 2,
    // an offset of -1.5 gives 2.25 against 4 and passes.
    const float off = (p - cutPoint).Dot(cutNormal);
    if (off * off > r * r) {
        return false;
    }
    // Only the centre has to lie between the end rays; the radius does not widen this test. A
    // target just past an end is caught by the end test above.
    return firstSideNormal.Dot(p - firstSidePoint) >= 0.0f && secondSideNormal.Dot(p - secondSidePoint) >= 0.0f;
}

void SlashSpellEvent::ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem&, unsigned) {
    hitList.emplace_back(&world, targetId);
}

// Finds the gathered target closest to the line through the stroke's last point, leaving out the
// one the chain starts from. The handle stays empty when none is in reach, and of two equally
// close targets the earlier in hitList wins.
Talvek::EntityHandle SlashSpellEvent::nearestToEndRay_(const Talvek::EntityHandle& from) const {
    const Talvek::Vector3 origin = xyz(corners[2]);
    const Talvek::Vector3 axis = (xyz(corners[3]) - origin).Normalized();
    Talvek::EntityHandle best;
    float bestDistance = 0.0f;
    for (const Talvek::EntityHandle& other : hitList) {
        if (!other.GetWorld()->IsLive(other.Handle())) {
            continue;
        }
        Talvek::TransformHandle transform = other.Get<Talvek::TransformHandle>();
        CombatHandle combat = other.Get<CombatHandle>();
        if (!transform.Exists() || !combat.Exists() || combat.OwnEntity().Handle() == from.Handle()) {
            continue;
        }
        const Talvek::Vector3 centre = centreOf(combat, transform.WorldPosition());
        const Talvek::Vector3 v = centre - origin;
        // Removing the part of v along the axis leaves the distance across it: v = (3,0,4) with
        // axis (0,0,1) leaves (3,0,0), so d2 is 9. Depth along the line does not matter.
        const float d2 = (v - axis * v.Dot(axis)).LengthSquared();
        const float reach = combat.Radius() + CHAIN_REACH;
        if (d2 > reach * reach) {
            continue;
        }
        if (!best.Exists() || d2 < bestDistance) {
            best = other;
            bestDistance = d2;
        }
    }
    return best;
}

// The first target in hitList that yields a decision settles the outcome for the whole slash, and
// for each target the pull is tried before the chain. If none decides, outcome keeps the value it
// had before the call.
void SlashSpellEvent::resolve_(CombatSystem& s) {
    for (const Talvek::EntityHandle& k : hitList) {
        CombatHandle combat = k.Get<CombatHandle>();
        Talvek::TransformHandle transform = k.Get<Talvek::TransformHandle>();
        const StatusEffectHandle status = statusOf(k);
        if (status.Exists() && (status.Immunity() & StatusEffectFlags::Pull) == 0 &&
            status.Has(StatusEffectFlags::InEntangle) && transform.Exists() && combat.Exists()) {
            const Talvek::Vector3 position = transform.WorldPosition();
            const float reach = combat.Radius() + PULL_REACH;
            if ((groundUnder(firstPoint, position.y + combat.YCenter()) - position).LengthSquared() <= reach * reach) {
                outcome = PullTarget;
                chosenTarget = k;
                // Picked at the target's own height, so the pull is aimed along the level it
                // stands on.
                pullDestination = groundUnder(lastPoint, position.y);
                break;
            }
        }
        if (!combat.Exists() || !transform.Exists()) {
            continue;
        }
        const Talvek::Vector3 p = centreOf(combat, transform.WorldPosition());
        const float reach = combat.Radius() + CHAIN_REACH;
        // A chain can start only from a shocked target near the stroke's first point.
        if ((groundUnder(firstPoint, p.y) - p).LengthSquared() > reach * reach || !status.Exists() ||
            !status.Has(StatusEffectFlags::InLightning)) {
            continue;
        }
        const Talvek::EntityHandle next = nearestToEndRay_(k);
        if (!next.Exists()) {
            continue;
        }
        CombatHandle nextCombat = next.Get<CombatHandle>();
        const StatusEffectHandle nextStatus = statusOf(next);
        // A next target that is already shocked or dead takes no chain; the slash becomes a plain
        // cut and the search ends.
        if ((nextStatus.Exists() && nextStatus.Has(StatusEffectFlags::InLightning)) || nextCombat.Health() <= 0.0f) {
            outcome = Cut;
            break;
        }
        chainOrigin = p;
        outcome = Chain;
        chosenTarget = next;
        break;
    }

    Talvek::World& world = *s.World();
    switch (outcome) {
    case Cut:
        for (const Talvek::EntityHandle& k : hitList) {
            CombatHandle combat = k.Get<CombatHandle>();
            if (combat.Exists()) {
                // The base hit is called by name because this class's own ApplyHit would only add
                // to hitList, the very list being walked. The row is taken from the handle, as the
                // list stores entities and not indices.
                CombatEventBase::ApplyHit(world, k.Handle(), *combat.System(), *combat.Component());
            }
        }
        break;
    case PullTarget: {
        StatusEffectHandle status = statusOf(chosenTarget);
        if (status.Exists()) {
            status.RequestPull(pullDestination);
        }
        break;
    }
    case Chain:
        if (chosenTarget.Exists() && world.IsLive(chosenTarget.Handle())) {
            if (Talvek::ConceptData* chain = world.CreateConceptInstance("ChainLightning")) {
                Talvek::ConceptModifier modifier(chain);
                const unsigned targetId = chosenTarget.Handle();
                // Start point and target go into the concept instance before the entity is created
                // from it, so the chain has both from the start.
                modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &chainOrigin);
                modifier.SetAttribute(ComponentTypeId::ChainLightning, "TargetEntityIndex", &targetId);
                world.CreateEntity(chain, Talvek::EntityHandle::None);
            }
        }
        break;
    default:
        break;
    }
}

// ---- lightning ----

bool LightningSpellEvent::HitTest(Talvek::World&, unsigned, CombatSystem& s, unsigned i) {
    // Measured from the target's position, not its raised centre as for the slash. The radii add
    // up: 1 for the target and 3 for the spell reach 4, so a distance of 3.5 hits.
    const Talvek::Vector3 p = s.WorldPosition(i);
    const Talvek::Vector3 g = groundUnder(point, p.y);
    const float reach = s.Handle(i).Radius() + radius;
    return (p - g).LengthSquared() <= reach * reach;
}

void LightningSpellEvent::ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& s, unsigned i) {
    CombatHandle combat = s.Handle(i);
    // Read before the base hit, which can lower it: a target killed by this very hit is still
    // shocked below, one that was already dead is not.
    const float before = combat.Health();
    CombatEventBase::ApplyHit(world, targetId, s, i);
    const Talvek::EntityHandle target(&world, targetId);
    const Talvek::Vector3 p = s.WorldPosition(i);
    const Talvek::Vector3 g = groundUnder(point, p.y);
    if (combat.Tolerance() <= 0.0f) {
        combat.KnockbackDirection((p - g).Normalized());
    }
    Talvek::Vector3 d = p - g;
    d.y = 0.0f;
    // With height ignored, a strike inside the target's own radius is a direct hit: it shocks and
    // adds the extra damage. Farther out, the target at most turns towards the strike.
    if (d.LengthSquared() <= combat.Radius() * combat.Radius()) {
        combat.ReactionCode(0);
        if (before > 0.0f) {
            shock(target, shockTime);
        }
        // The strike's own damage ignores vulnerability and the maximum.
        combat.Health(combat.Health() - extraDamage);
        return;
    }
    SteeringHandle steering = target.Get<SteeringHandle>();
    if (combat.TurnWhenFlinch() != 0 && steering.Exists()) {
        SteeringSystem::TurnTo(g, steering);
    }
}

// ---- entangle ----

void SlashSpellEvent::InitFromStroke(Talvek::World& world, unsigned playerId,
                                     const std::vector<Talvek::Vector2>& stroke) {
    // Only the two ends of the stroke count for a slash; the points between are dropped. An empty
    // stroke leaves both ends as they were.
    factionMask = CombatFaction::ENEMY | CombatFaction::NEUTRAL | CombatFaction::SWITCH;
    damage = 20.0f;
    attackKind = AttackKind::Light;
    source = Talvek::EntityHandle(&world, playerId);
    if (!stroke.empty()) {
        firstPoint = stroke.front();
        lastPoint = stroke.back();
    }
}

void EntangleSpellEvent::InitFromStroke(Talvek::World& world, unsigned playerId,
                                        const std::vector<Talvek::Vector2>& stroke) {
    factionMask = CombatFaction::ENEMY | CombatFaction::SWITCH;
    damage = 0.0f;
    attackKind = AttackKind::None;
    source = Talvek::EntityHandle(&world, playerId);
    CornersFromStroke(stroke);
}

// Reduces the stroke to a triangle: its leftmost point, its rightmost, and whichever of the
// highest and lowest y lies farther from the leftmost point's y. For (0,5), (4,9), (10,5), (6,3)
// the gaps are 4 and 2, so (4,9) is the third corner. On a tie the lowest y is taken.
void EntangleSpellEvent::CornersFromStroke(const std::vector<Talvek::Vector2>& stroke) {
    if (stroke.empty()) {
        corners[0] = corners[1] = corners[2] = Talvek::Vector2(0, 0);
        return;
    }
    std::size_t least = 0, most = 0, low = 0, high = 0;
    for (std::size_t n = 1; n < stroke.size(); ++n) {
        if (stroke[n].x < stroke[least].x) least = n;
        if (stroke[n].x > stroke[most].x) most = n;
        if (stroke[n].y < stroke[low].y) low = n;
        if (stroke[n].y > stroke[high].y) high = n;
    }
    corners[0] = stroke[least];
    corners[1] = stroke[most];
    const float a = corners[0].y;
    corners[2] = (stroke[high].y - a) > (a - stroke[low].y) ? stroke[high] : stroke[low];
}

void EntangleSpellEvent::Fire(CombatSystem& s) {
    Talvek::Vector3 nearPoint[3], farPoint[3];
    for (int j = 0; j < 3; ++j) {
        nearPoint[j] = UnprojectScreenPoint(corners[j], 0.0f);
        farPoint[j] = UnprojectScreenPoint(corners[j], 1.0f);
    }
    for (int j = 0; j < 3; ++j) {
        // Each plane holds the ray through one corner and the near point of the next; the modulo
        // joins the last corner to the first. HitTest reads these planes, so they must be ready
        // before the base Fire.
        const Talvek::Vector3 normal = (farPoint[j] - nearPoint[j]).Cross(nearPoint[(j + 1) % 3] - nearPoint[j]);
        sideNormals[j] = normal.LengthSquared() > 0.0f ? normal.Normalized() : normal;
        sidePoints[j] = nearPoint[j];
    }
    CombatEventBase::Fire(s);
}

bool EntangleSpellEvent::HitTest(Talvek::World& world, unsigned targetId, CombatSystem& s, unsigned i) {
    const StatusEffectHandle status = statusOf(Talvek::EntityHandle(&world, targetId));
    if (status.Exists() && ((status.Immunity() & StatusEffectFlags::Entangle) != 0 ||
                            status.Has(StatusEffectFlags::Pull | StatusEffectFlags::InPull))) {
        return false;
    }
    const Talvek::Vector3 p = s.WorldPosition(i);
    bool side[3];
    for (int j = 0; j < 3; ++j) {
        side[j] = sideNormals[j].Dot(p - sidePoints[j]) >= 0.0f;
    }
    // The corners may run either way round, which flips all three normals together. Inside the
    // triangle the signs therefore agree, all true or all false, and outside they differ.
    return side[0] == side[1] && side[1] == side[2];
}

// Binds without calling the base hit, so no damage is dealt here. A target without status effects
// can pass HitTest but is left unchanged.
void EntangleSpellEvent::ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem&, unsigned) {
    StatusEffectHandle status = statusOf(Talvek::EntityHandle(&world, targetId));
    if (status.Exists()) {
        status.Set(StatusEffectFlags::Entangle);
    }
}

// ---- chain lightning ----

bool ChainLightningSpellEvent::HitTest(Talvek::World&, unsigned targetId, CombatSystem&, unsigned) {
    // Hits the one entity it was aimed at, wherever that stands; no distance is checked.
    return target.Exists() && target.Handle() == targetId;
}

// The shock follows the base hit whatever health is left, unlike the lightning strike, which first
// asks whether the target was alive.
void ChainLightningSpellEvent::ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& s, unsigned i) {
    CombatEventBase::ApplyHit(world, targetId, s, i);
    shock(Talvek::EntityHandle(&world, targetId), shockTime);
}

}  // namespace Quillmoor
