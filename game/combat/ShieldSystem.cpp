/*
 * Keeps the health of shields and lowers it hit by hit, sounding the break through the emitter
 * found when the component starts.
 */
#include "game/combat/ShieldSystem.h"

#include <algorithm>

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar shieldRegistrar(ShieldSystem::Id, &ShieldSystem::Create);

}  // namespace

// The order fixes the packed record of concept and world files.
const bool ShieldSystem::attributesRegistered_ = [] {
    using S = ShieldSystem;
    // The attribute sets the cap, not the current health, which has its own column and default.
    RegisterAttribute<S, float, &S::maxHealth_, &defaultHealth_>("Health");
    RegisterAttribute<S, float, &S::guardDivision_, &defaultGuardDivision_>("GuardDivision");
    return true;
}();

Talvek::EntitySystem* ShieldSystem::Create() { return new ShieldSystem; }

bool ShieldSystem::Init() {
    RegisterColumn<&defaultHealth_>(maxHealth_);
    RegisterColumn<&defaultStartHealth_>(health_);
    RegisterColumn<&defaultGuardDivision_>(guardDivision_);
    RegisterColumn<nullptr>(sound_);
    return PostInit();
}

void ShieldSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    sound_[i] = Talvek::SoundEmitterHandle();
    sound_[i] = ComponentEntity(i).Get<Talvek::SoundEmitterHandle>();
}

void ShieldHandle::Damage(float amount) {
    const unsigned i = *component_;
    float& health = system_->health_[i];
    // A negative amount heals up to the cap. The cap also bites on the first hit: with "Health"
    // 30, a hit of 5 takes 40 to 35 and then to 30. Nothing stops the value at 0, so it can go
    // negative.
    health = std::min(health - amount, system_->maxHealth_[i]);
    if (health <= 0.0f && system_->sound_[i].Exists()) {
        system_->sound_[i].Play("Break", -1.0f);
    }
}

}  // namespace Quillmoor
