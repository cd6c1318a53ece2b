// Combat events: every blow (a swing, a spell, a projectile, an enemy's attack) is a small
// value that its attacker builds on its own stack, fills and fires at the world's combat
// system. Firing walks the active combatants once, keeps those the event may hit (side,
// vulnerability, reach) and applies the hit to each, then calls the target's hit listeners.
// Only the shape test and what a hit adds differ by class. Firing allocates nothing.
// Update thread only.
#pragma once

#include <cstdint>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntityHandle.h"
#include "game/combat/CombatNames.h"

namespace Talvek {
class World;
}

namespace Quillmoor {

class CombatSystem;

// The base of every event. Events live on their builder's stack.
class CombatEventBase {
public:
    // Whether the event reaches a circle of that radius around the entity; only the cone
    // answers anything but false.
    virtual bool ReachesEntity(Talvek::World& world, unsigned entityId, float radius);
    // The class's shape test against the target component.
    virtual bool HitTest(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) = 0;
    // Hits every combatant of the system that the event reaches.
    virtual void Fire(CombatSystem& system);
    // True when at least one combatant would be hit; changes nothing.
    virtual bool TestTargets(CombatSystem& system);
    // The base hit: health, guard, reaction code (and the player's share once a player exists).
    virtual void ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index);
    // Last in the table, after the five operations: events are still never deleted through
    // the base, but derived events must be safe to handle as values of their own class.
    virtual ~CombatEventBase() = default;

    int32_t eventType = CombatEventType::Conic;
    uint32_t factionMask = 0;
    float damage = 10.0f;
    int32_t attackKind = AttackKind::None;
    Talvek::EntityHandle source;
    bool givesMana = false;

protected:
    explicit CombatEventBase(int32_t type) : eventType(type) {}
    CombatEventBase(const CombatEventBase&) = default;
    CombatEventBase& operator=(const CombatEventBase&) = default;

    // The filter of the base walk: the skip rules in their order, ending with the shape test.
    bool passes_(CombatSystem& system, unsigned index, bool sourceIsPlayer);
    // The source exists and is the player (it has a player component).
    bool sourceIsPlayer_() const;
    // Passes a guarded hit on to the shield entity's Shield component, when it has one.
    void damageShield_(Talvek::World& world, const Talvek::EntityHandle& shieldEntity) const;
};

// A cone swing in the ground plane.
class ConicAttackEvent : public CombatEventBase {
public:
    ConicAttackEvent() : CombatEventBase(CombatEventType::Conic) {}

    bool ReachesEntity(Talvek::World& world, unsigned entityId, float radius) override;
    bool HitTest(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;
    // Sparks on the target's surface, the base hit, knockback away from the apex, and a turn
    // toward the attacker.
    void ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;

    // Fills the cone from the player's current swing: enemies, neutrals and switches, the
    // swing's damage, kind, angle and range, along her facing from her feet, giving mana. An
    // entity without a player component leaves the cone as it was (hitting nothing).
    void InitFromPlayerSwing(Talvek::World& world, unsigned playerId);
    // Whether the player's current swing would reach the target's Combat component; false for
    // a target without one. Nothing is applied.
    static bool PlayerSwingReaches(Talvek::World& playerWorld, unsigned playerId, Talvek::World& targetWorld,
                                   unsigned targetId);

    // The cone test of a point (world position) with a radius. An angle of 0 or less reaches
    // nothing.
    bool Reaches(const Talvek::Vector3& point, float radius) const;

    float angle = 45.0f;   // full opening, degrees
    float range = 4.0f;
    Talvek::Vector2 apex{0, 0};
    Talvek::Vector3 direction{1, 0, 0};
};

// A disc in the ground plane.
class CircularAttackEvent : public CombatEventBase {
public:
    CircularAttackEvent() : CombatEventBase(CombatEventType::Circular) {}

    bool HitTest(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;
    // The base hit; the player is knocked away from the centre, others turn to face it.
    void ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;

    float radius = 1.0f;
    Talvek::Vector2 centre{0, 0};
};

// The charger's bash: a disc that throws its targets to the side of the charge they stand on.
class ChargerBashEvent : public CircularAttackEvent {
public:
    ChargerBashEvent() = default;

    void ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;

    Talvek::Vector2 chargeDirection{0, 0};
};

// The base of the spell events.
class SpellEvent : public CombatEventBase {
protected:
    explicit SpellEvent(int32_t type) : CombatEventBase(type) {}
};

}  // namespace Quillmoor
