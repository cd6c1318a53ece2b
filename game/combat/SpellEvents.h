// The spell events: combat events whose reach comes from the screen. A stroke's points are
// screen points of the main camera, and a spell reaches what the camera sees through them:
// the slash cuts along the camera rays of the stroke's ends (and pulls an entangled enemy or
// sends chain lightning on from a shocked one), the lightning strikes the ground under a
// point, the entangle catches what stands inside a triangle's prism, the chain hit strikes
// one entity, and the teleport only holds its destination. Update thread only.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"
#include "game/combat/CombatEvent.h"

namespace Quillmoor {

class SlashSpellEvent : public SpellEvent {
public:
    enum Outcome : int32_t { Cut = 0, PullTarget = 1, Chain = 2 };
    // A cut that starts this close (beyond the radius) to an entangled enemy pulls it.
    static constexpr float PULL_REACH = 0.7f;
    // A cut that starts this close to a shocked enemy sends the lightning on.
    static constexpr float CHAIN_REACH = 0.2f;

    SlashSpellEvent() : SpellEvent(CombatEventType::Slash) {}

    // The player's slash along a stroke of one point or more: enemies, neutrals and switches,
    // 20 damage of the Light kind, from its first point to its last.
    void InitFromStroke(Talvek::World& world, unsigned playerId, const std::vector<Talvek::Vector2>& stroke);

    // Its own walk (not the hittable flag nor the source are tested), then one outcome for all.
    void Fire(CombatSystem& system) override;
    // Under either end of the stroke, or inside the cut between the two end rays.
    bool HitTest(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;
    // Lists the target; the outcome decides what it takes.
    void ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;

    Talvek::Vector2 firstPoint{0, 0};
    Talvek::Vector2 lastPoint{0, 0};
    Talvek::Vector3 cutNormal;
    Talvek::Vector3 firstSideNormal;
    Talvek::Vector3 secondSideNormal;
    Talvek::Vector3 cutPoint;
    Talvek::Vector3 firstSidePoint;
    Talvek::Vector3 secondSidePoint;
    Talvek::Vector4 corners[4];
    int32_t outcome = Cut;
    std::vector<Talvek::EntityHandle> hitList;
    Talvek::EntityHandle chosenTarget;
    Talvek::Vector3 chainOrigin{0, 0, 0};
    Talvek::Vector3 pullDestination{0, 0, 0};

private:
    bool skips_(CombatSystem& system, unsigned index, bool sourceIsPlayer);
    void resolve_(CombatSystem& system);
    // The nearest other listed combatant to the last point's ray, or an empty handle.
    Talvek::EntityHandle nearestToEndRay_(const Talvek::EntityHandle& from) const;

    bool flat_ = false;   // the ends coincide: no cut plane, only the ends hit
};

class TeleportSpellEvent : public SpellEvent {
public:
    TeleportSpellEvent() : SpellEvent(CombatEventType::Teleport) {}

    bool HitTest(Talvek::World&, unsigned, CombatSystem&, unsigned) override { return true; }
    void ApplyHit(Talvek::World&, unsigned, CombatSystem&, unsigned) override {}

    Talvek::Vector3 destination{0, 0, 0};
};

class LightningSpellEvent : public SpellEvent {
public:
    LightningSpellEvent() : SpellEvent(CombatEventType::Lightning) {}

    // Within the target's radius plus the spell's of the ground point under the strike.
    bool HitTest(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;
    // The base hit; a direct strike cancels the reaction, shocks and deals the extra damage.
    void ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;

    Talvek::Vector2 point{0, 0};
    float radius = 1.0f;
    float extraDamage = 30.0f;
    float shockTime = 0.0f;
};

class EntangleSpellEvent : public SpellEvent {
public:
    EntangleSpellEvent() : SpellEvent(CombatEventType::Entangle) {}

    // The player's entangle: enemies and switches, no damage, the corners of the stroke.
    void InitFromStroke(Talvek::World& world, unsigned playerId, const std::vector<Talvek::Vector2>& stroke);

    // Builds the prism's three sides from the corners, then the base walk.
    void Fire(CombatSystem& system) override;
    // Inside all three sides, whichever the winding; immune or pulled targets are not.
    bool HitTest(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;
    // Sets the target's "Entangle" request; no damage, no reaction.
    void ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;

    // The corners from a stroke: least x, greatest x, and the greatest or least y, whichever
    // lies farther from the first corner's y. An empty stroke leaves them at the origin.
    void CornersFromStroke(const std::vector<Talvek::Vector2>& stroke);

    Talvek::Vector2 corners[3];
    Talvek::Vector3 sideNormals[3];
    Talvek::Vector3 sidePoints[3];
};

class ChainLightningSpellEvent : public SpellEvent {
public:
    ChainLightningSpellEvent() : SpellEvent(CombatEventType::ChainLightning) {}

    bool HitTest(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;
    // The base hit, then a shock.
    void ApplyHit(Talvek::World& world, unsigned targetId, CombatSystem& system, unsigned index) override;

    Talvek::EntityHandle target;
    float shockTime = 1.0f;
};

}  // namespace Quillmoor
