/*
 * Holds one picture per component and moves it in and out with a single timer, which fadeIn_
 * counts up and fadeOut_ counts down, so fading out starts from where fading in got to. Derived
 * systems fill the slot and drive the fades; no update is registered here.
 */
#include "game/ui/UIPictureSlotSystem.h"

#include <algorithm>

#include "engine/foundation/math/Interpolation.h"

using Talvek::Vector3;

namespace Quillmoor {

bool UIPictureSlotSystem::Init() {
    RegisterColumn<nullptr>(sprite_);
    RegisterColumn<nullptr>(resize_);
    RegisterColumn<&defaultFadeTime_>(fadeTime_);
    RegisterColumn<nullptr>(fadeTimer_);
    RegisterColumn<nullptr>(restPosition_);
    return true;
}

// initSlot_ comes last, so a derived slot finds the timer already at 0.
void UIPictureSlotSystem::InitComponent(unsigned* component) {
    fadeTimer_[*component] = 0.0f;
    initSlot_(*component);
}

// The picture held before is let go as it stands, without being hidden. The new one should be at
// rest now, since its present place becomes the end of the slide.
void UIPictureSlotSystem::fill_(unsigned i, const Talvek::EntityHandle& picture, float fadeTime) {
    sprite_[i] = {};
    resize_[i] = {};
    sprite_[i] = picture.Get<Talvek::SpriteHandle>();
    resize_[i] = picture.Get<Talvek::UIResizeHandle>();
    fadeTime_[i] = fadeTime;
    fadeTimer_[i] = 0.0f;
    restPosition_[i] = resize_[i].Exists() ? resize_[i].Position() : Vector3(0, 0, 0);
}

void UIPictureSlotSystem::showAtOnce_(unsigned i) {
    if (fadeTime_[i] <= 0.0f) {
        fadeIn_(0.0f, i);   // no fade: in place now, or the update would think it faded in already
    }
}

// Without a fade time the picture is in place at once.
void UIPictureSlotSystem::fadeIn_(float dt, unsigned i) {
    fadeTimer_[i] += dt;
    const float a = fadeTime_[i] > 0.0f ? std::clamp(fadeTimer_[i] / fadeTime_[i], 0.0f, 1.0f) : 1.0f;
    if (sprite_[i].Exists()) {
        sprite_[i].Opacity(a);
    }
    if (resize_[i].Exists()) {
        const Vector3& rest = restPosition_[i];
        resize_[i].Position(
            Vector3(rest.x, rest.y - SlideDistance + SlideDistance * Talvek::Interpolation::EaseSquareOut(a), rest.z));
    }
}

void UIPictureSlotSystem::fadeOut_(float dt, unsigned i) {
    if (fadeTime_[i] <= 0.0f) {
        fadeTimer_[i] = 0.0f;   // without a fade time it is gone at once
        // This branch runs on every call, so the sprite is written only while it still shows.
        if (sprite_[i].Exists() && sprite_[i].Opacity() > 0.0f) {
            sprite_[i].Opacity(0.0f);
        }
        return;
    }
    if (fadeTimer_[i] <= 0.0f) {
        return;
    }
    // With a fade time of 1, a timer of 1 and a step of 0.25 give opacity 0.75. The place is left
    // alone.
    fadeTimer_[i] -= dt;
    if (sprite_[i].Exists()) {
        sprite_[i].Opacity(std::clamp(fadeTimer_[i] / fadeTime_[i], 0.0f, 1.0f));
    }
}

}  // namespace Quillmoor
