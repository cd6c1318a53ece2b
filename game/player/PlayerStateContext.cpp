#include "game/player/PlayerStateContext.h"

#include <cmath>

#include "engine/foundation/math/Color.h"

namespace Quillmoor {

float PlayerRecord::Health() const { return combat.Exists() ? combat.Health() : ownHealth; }

void PlayerRecord::Health(float value) {
    const float clamped = std::fmin(value, MaxHealth());
    if (combat.Exists()) {
        combat.Health(clamped);
    } else {
        ownHealth = clamped;
    }
}

float PlayerRecord::MaxHealth() const { return combat.Exists() ? combat.MaxHealth() : ownMaxHealth; }

void PlayerRecord::MaxHealth(float value) {
    if (combat.Exists()) {
        combat.MaxHealth(value);
    } else {
        ownMaxHealth = value;
    }
}

int32_t PlayerRecord::Reaction() const { return combat.Exists() ? combat.ReactionCode() : ownReaction; }

void PlayerRecord::Reaction(int32_t code) {
    if (combat.Exists()) {
        combat.ReactionCode(code);
    } else {
        ownReaction = code;
    }
}

float PlayerRecord::Invulnerability() const {
    return combat.Exists() ? combat.Invulnerability() : ownInvulnerability;
}

void PlayerRecord::Invulnerability(float value) {
    if (combat.Exists()) {
        combat.Invulnerability(value);
    } else {
        ownInvulnerability = value;
    }
}

Talvek::Vector3 PlayerRecord::HitDirection() const {
    return combat.Exists() ? combat.KnockbackDirection() : Talvek::Vector3::Zero;
}

void PlayerRecord::MarkHit() {
    if (combat.Exists()) {
        combat.HitThisFrame(1);
    }
}

void PlayerRecord::Flash(const Talvek::Color& color) {
    if (combat.Exists() && combat.Flash().mode != HitFlash::Blink) {
        combat.Flash().StartFade(color, 0.22f);
    }
}

}  // namespace Quillmoor
