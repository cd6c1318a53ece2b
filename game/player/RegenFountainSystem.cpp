/*
 * Restores a shared player's health and mana over time from fountains near enough to her.
 * AwakeComponent looks up the handles that Update depends on, so Update does nothing until an
 * awakening has found both of them. Points go through the handles, while the glow times are
 * written straight into the player system's record.
 */
#include "game/player/RegenFountainSystem.h"

#include <algorithm>

#include "engine/world/World.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar regenFountainRegistrar(RegenFountainSystem::Id, &RegenFountainSystem::Create);
}  // namespace

const bool RegenFountainSystem::attributesRegistered_ = [] {
    using S = RegenFountainSystem;
    RegisterAttribute<S, unsigned, &S::regenMask_, &defaultRegenMask_>("RegenMask");
    RegisterAttribute<S, float, &S::healRadius_, &defaultHealRadius_>("HealRadius");
    RegisterAttribute<S, float, &S::regenRate_, &defaultRegenRate_>("RegenRate");
    return true;
}();

Talvek::EntitySystem* RegenFountainSystem::Create() { return new RegenFountainSystem; }

bool RegenFountainSystem::Init() {
    RegisterColumn<&defaultRegenMask_>(regenMask_);
    RegisterColumn<&defaultHealRadius_>(healRadius_);
    RegisterColumn<&defaultRegenRate_>(regenRate_);
    // No attribute or default feeds this column; AwakeComponent fills it.
    RegisterColumn<nullptr>(transform_);
    return PostInit();
}

bool RegenFountainSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<RegenFountainSystem, &RegenFountainSystem::Update>(this));
    return true;
}

void RegenFountainSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    transform_[i] = Talvek::TransformHandle();
    transform_[i] = ComponentEntity(i).Get<Talvek::TransformHandle>();
    // Both handles are cleared before the lookup, so a failed lookup leaves the whole system
    // without a player, whatever an earlier awakening found.
    player_ = LaylaHandle();
    combat_ = CombatHandle();
    Talvek::EntityHandle player;
    World()->EntityByName(player, "Player");
    if (player.Exists() && World()->IsLive(player)) {
        player_ = player.Get<LaylaHandle>();
        combat_ = player.Get<CombatHandle>();
    }
}

void RegenFountainSystem::Update(float dt) {
    if (!player_.Exists() || !combat_.Exists()) {
        return;
    }
    LaylaSystem& players = *player_.System();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (regenMask_[i] == 0 || !transform_[i].Exists() || !players.HasRecord(*player_.Component())) {
            continue;
        }
        const Talvek::TransformHandle& at = player_.Record().transform;
        // Squared lengths spare a square root, and the strict comparison keeps the edge inside: at
        // radius 3 and distance 3, 9 > 9 is false and she is healed.
        if (!at.Exists() ||
            (at.WorldPosition() - transform_[i].WorldPosition()).LengthSquared() > healRadius_[i] * healRadius_[i]) {
            continue;
        }
        // The glows belong to the player system's first active component: the one player.
        auto first = players.ActiveComponentIterator();
        PlayerRecord* glows = first.Valid() && players.HasRecord(*first) ? &players.Record(*first) : nullptr;
        if ((regenMask_[i] & RefillHealth) != 0) {
            // The cap absorbs the overshoot: 99.95 health at rate 5 and dt 0.02 gives 100.05,
            // stored as a maximum of 100.
            combat_.Health(std::min(combat_.Health() + regenRate_[i] * dt, combat_.MaxHealth()));
            if (glows != nullptr) {
                // Set rather than added, so several fountains still leave 1, and a player at full
                // health glows too.
                glows->healthGlowTime = 1.0f;
            }
        }
        if ((regenMask_[i] & RefillMana) != 0) {
            player_.Mana(std::min(player_.Mana() + regenRate_[i] * dt, player_.MaxMana()));
            if (glows != nullptr) {
                glows->manaGlowTime = 1.0f;
            }
        }
    }
}

}  // namespace Quillmoor
