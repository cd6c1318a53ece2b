/*
 * Runs a boss banner through fade-in, hold and fade-out, using the slot and fade helpers of its
 * base class. The hold timer alone decides the phase: Intro resets it to 0, and once it reaches
 * the hold time Update only fades out. A fresh slot starts with the timer already at the hold
 * time, so nothing fades in before an Intro.
 */
#include "game/ui/UIBossControllerSystem.h"

#include "engine/world/GameFactory.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar bossRegistrar(UIBossControllerSystem::Id, &UIBossControllerSystem::Create);
}  // namespace

Talvek::EntitySystem* UIBossControllerSystem::Create() { return new UIBossControllerSystem; }

bool UIBossControllerSystem::Init() {
    (void)UIPictureSlotSystem::Init();
    RegisterColumn<&defaultHoldTime_>(holdTime_);
    RegisterColumn<nullptr>(holdTimer_);
    return PostInit();
}

bool UIBossControllerSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<UIBossControllerSystem, &UIBossControllerSystem::Update>(this));
    return true;
}

void UIBossControllerSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!hasPicture_(i)) {
            continue;
        }
        if (holdTimer_[i] >= holdTime_[i]) {
            fadeOut_(dt, i);
        } else if (fadedIn_(i)) {
            // Counts only once the fade-in is complete, so the hold time excludes it.
            holdTimer_[i] += dt;
        } else {
            fadeIn_(dt, i);
        }
    }
}

void UIBossControllerSystem::Intro(const Talvek::EntityHandle& picture, float fadeTime, float holdTime) {
    if (!HasSlot()) {
        return;
    }
    fill_(0, picture, fadeTime);
    holdTime_[0] = holdTime;
    holdTimer_[0] = 0.0f;
    showAtOnce_(0);
}

}  // namespace Quillmoor
