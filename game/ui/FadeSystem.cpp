/*
 * Fades a sprite's opacity over time and can add a random flicker on top. FadeTo and Flicker only
 * write a component's columns; Update advances both effects and passes the result to the sprite.
 * The two share no state until that last step, where the flicker offset is added to the fade's
 * opacity.
 */
#include "game/ui/FadeSystem.h"

#include <algorithm>

#include "engine/app/Game.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar fadeRegistrar(FadeSystem::Id, &FadeSystem::Create);
}  // namespace

Talvek::EntitySystem* FadeSystem::Create() { return new FadeSystem; }

bool FadeSystem::Init() {
    RegisterColumn<nullptr>(sprite_);
    RegisterColumn<nullptr>(resize_);
    RegisterColumn<&defaultColour_>(fadeColour_);
    RegisterColumn<&defaultOne_>(fadeOpacity_);
    RegisterColumn<&defaultOne_>(fadeFrom_);
    RegisterColumn<nullptr>(fadeTarget_);
    RegisterColumn<&defaultOne_>(fadeDuration_);
    RegisterColumn<nullptr>(fadeElapsed_);
    RegisterColumn<nullptr>(flickerAmplitude_);
    RegisterColumn<nullptr>(flickerTimer_);
    RegisterColumn<nullptr>(flickerInterval_);
    RegisterColumn<nullptr>(flickerOffset_);
    return PostInit();
}

bool FadeSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<FadeSystem, &FadeSystem::Update>(this));
    return true;
}

void FadeSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    sprite_[i] = entity.Get<Talvek::SpriteHandle>();
    resize_[i] = entity.Get<Talvek::UIResizeHandle>();
}

void FadeSystem::Update(float) {
    // Both effects run on the game's frame time; the time passed to the update is ignored.
    const float step = Talvek::Game::Instance().FrameTime();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // The test also keeps a duration of 0 or less away from the division; the opacity then
        // stays as it is.
        if (fadeDuration_[i] > fadeElapsed_[i]) {
            fadeElapsed_[i] += step;
            // The clamp makes a last step that overshoots land on the target. Fading from 1 to 0
            // over 2 s, 0.5 s elapsed gives d = 0.25 and an opacity of 0.75.
            const float d = std::clamp(fadeElapsed_[i] / fadeDuration_[i], 0.0f, 1.0f);
            fadeOpacity_[i] = fadeFrom_[i] + Talvek::Interpolation::Linear(d) * (fadeTarget_[i] - fadeFrom_[i]);
        }
        if (flickerAmplitude_[i] > 0.0f) {
            flickerTimer_[i] += step;
            if (flickerTimer_[i] > flickerInterval_[i]) {
                flickerOffset_[i] = Talvek::Math::Random(-flickerAmplitude_[i], flickerAmplitude_[i]);
                flickerTimer_[i] = 0.0f;
            }
        } else {
            flickerOffset_[i] = 0.0f;
        }
        if (sprite_[i].Exists()) {
            const Talvek::Color& c = fadeColour_[i];
            // The offset is added only here and never stored in the fade's opacity, so flicker
            // does not build up or leak into the start of the next fade.
            sprite_[i].Opacity(std::clamp(fadeOpacity_[i] + flickerOffset_[i], 0.0f, 1.0f));
            sprite_[i].Diffuse(Talvek::Vector3(c.r, c.g, c.b));
        }
    }
}

FadeHandle FadeSystem::First(Talvek::World* world) {
    auto* system = world != nullptr ? static_cast<FadeSystem*>(world->SystemByType(Id)) : nullptr;
    if (system == nullptr) {
        return {};
    }
    auto it = system->ActiveComponentIterator();
    return it.Valid() ? FadeHandle(system, system->ComponentHandle(*it)) : FadeHandle();
}

void FadeHandle::FadeTo(float target, float duration, const Talvek::Color& colour, float depth) {
    FadeSystem& s = *system_;
    const unsigned i = *component_;
    s.fadeColour_[i] = colour;
    s.fadeDuration_[i] = duration;
    s.fadeElapsed_[i] = 0.0f;
    // Starting from the present opacity lets a new fade interrupt a running one without a jump.
    s.fadeFrom_[i] = s.fadeOpacity_[i];
    s.fadeTarget_[i] = target;
    if (s.resize_[i].Exists()) {
        s.resize_[i].Position(Talvek::Vector3(0, 0, depth));
    }
}

// The first update after this draws a new offset.
void FadeHandle::Flicker(float amplitude, float interval) {
    FadeSystem& s = *system_;
    const unsigned i = *component_;
    s.flickerAmplitude_[i] = amplitude;
    s.flickerInterval_[i] = interval;
    // Past the interval, so the timer test in Update passes at once; with an amplitude of 0 or
    // less Update holds the offset at 0 instead.
    s.flickerTimer_[i] = interval + 1.0f;
    s.flickerOffset_[i] = 0.0f;
}

}  // namespace Quillmoor
