// The player's answers to the rooms below her, installed while the game library loads: the
// swing her combo plays, her share of the blows she deals and the poison of the clouds she stands in (combat), her camera
// and freeze switches and her death (the cinematics and the pause menu). Each acts on an
// entity's "Layla" component only while it has a record, and does nothing otherwise.
// Update thread only (the hooks run inside the combat, cinematic and menu updates and natives).
#include "engine/world/World.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatPlayerHooks.h"
#include "game/player/LaylaSystem.h"
#include "game/ui/UIPlayerHooks.h"

namespace Quillmoor {
namespace {

// The entity's player component; empty when it has none or its world no player system.
LaylaHandle playerOf(const Talvek::EntityHandle& entity) {
    unsigned* component = entity.Exists() ? entity.ComponentHandle(LaylaSystem::Id) : nullptr;
    Talvek::EntitySystem* system = component != nullptr ? entity.GetWorld()->SystemByType(LaylaSystem::Id) : nullptr;
    return system != nullptr ? LaylaHandle(static_cast<LaylaSystem*>(system), component) : LaylaHandle();
}

// The entity's player component, when it has a record; empty otherwise.
LaylaHandle recordedPlayer(const Talvek::EntityHandle& entity) {
    LaylaHandle layla = playerOf(entity);
    if (layla.Exists() && !layla.System()->HasRecord(*layla.Component())) {
        return {};
    }
    return layla;
}

bool currentSwing(const Talvek::EntityHandle& player, CombatPlayerHooks::Swing& out) {
    LaylaHandle layla = recordedPlayer(player);
    const MeleeSwing* swing = layla.Exists() ? layla.Record().combo.Current() : nullptr;
    if (swing == nullptr) {
        return false;
    }
    out.damage = swing->damage;
    switch (swing->type) {
    case MeleeSwingType::Light: out.attackKind = AttackKind::Light; break;
    case MeleeSwingType::Heavy: out.attackKind = AttackKind::Heavy; break;
    case MeleeSwingType::Counter: out.attackKind = AttackKind::Counter; break;
    case MeleeSwingType::Flying: out.attackKind = AttackKind::Flying; break;
    default: break;
    }
    out.angle = swing->angle;
    out.range = swing->range;
    return true;
}

void hitDealt(const Talvek::EntityHandle& source, int32_t attackKind, bool vulnerable, bool givesMana) {
    LaylaHandle layla = recordedPlayer(source);
    if (!layla.Exists()) {
        return;
    }
    PlayerRecord& player = layla.Record();
    if (attackKind != AttackKind::None && attackKind != AttackKind::Light) {
        player.cameraShakeRequest = 1;
    }
    if (vulnerable) {
        MeleeComboController& combo = player.combo;
        combo.HitCount(combo.HitCount() + 1);
        combo.ShowHitCount();
        if (givesMana) {
            combo.AwardMana();
            layla.GainComboMana();
        }
    }
}

bool hasRecord(const Talvek::EntityHandle& entity) { return recordedPlayer(entity).Exists(); }

void poison(const Talvek::EntityHandle& entity, float rate, float timeLeft, unsigned flags) {
    if (LaylaHandle layla = recordedPlayer(entity); layla.Exists()) {
        PlayerRecord::DamageOverTime& poisoned = layla.Record().damageOverTime;
        poisoned.rate = rate;
        poisoned.timeLeft = timeLeft;
        poisoned.flags |= flags;
    }
}

bool setSwitches(const Talvek::EntityHandle& entity, const UIPlayerHooks::Switches& switches) {
    LaylaHandle layla = recordedPlayer(entity);
    if (!layla.Exists()) {
        return false;
    }
    PlayerRecord& r = layla.Record();
    const auto apply = [](int value, uint8_t& to) {
        if (value >= 0) {
            to = static_cast<uint8_t>(value);
        }
    };
    apply(switches.cameraHooked, r.cameraHooked);
    apply(switches.movementFrozen, r.movementFrozen);
    apply(switches.attacksFrozen, r.attacksFrozen);
    apply(switches.gesturesFrozen, r.gesturesFrozen);
    return true;
}

bool stopCamera(const Talvek::EntityHandle& entity) {
    LaylaHandle layla = recordedPlayer(entity);
    if (!layla.Exists()) {
        return false;
    }
    layla.Record().cameraVelocity = Talvek::Vector3(0, 0, 0);
    return true;
}

bool dying(const Talvek::EntityHandle& entity) {
    const LaylaHandle layla = playerOf(entity);
    return layla.Exists() && layla.State() == static_cast<int>(PlayerState::Death);
}

const bool installed = [] {
    CombatPlayerHooks::Install({&currentSwing, &hitDealt, &hasRecord, &poison});
    UIPlayerHooks::Install({&setSwitches, &stopCamera, &dying});
    return true;
}();

}  // namespace
}  // namespace Quillmoor
