#include "game/ui/SubtitlesSystem.h"

#include <algorithm>

#include "engine/foundation/math/Interpolation.h"
#include "engine/world/GameFactory.h"
#include "game/ui/ScreenFamily.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar subtitlesRegistrar(SubtitlesSystem::Id, &SubtitlesSystem::Create);
}  // namespace

Talvek::EntitySystem* SubtitlesSystem::Create() { return new SubtitlesSystem; }

bool SubtitlesSystem::Init() {
    RegisterColumn<nullptr>(text_);
    RegisterColumn<nullptr>(overlay_);
    RegisterColumn<nullptr>(subtitleTime_);
    RegisterColumn<nullptr>(subtitleOpacity_);
    RegisterColumn<nullptr>(subtitleFadeFrom_);
    RegisterColumn<&defaultDuration_>(subtitleDuration_);
    RegisterColumn<&defaultFadingOut_>(fadingOut_);
    RegisterColumn<nullptr>(pendingText_);
    return PostInit();
}

bool SubtitlesSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<SubtitlesSystem, &SubtitlesSystem::Update>(this));
    return true;
}

void SubtitlesSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    text_[i] = {};
    text_[i] = entity.Get<Talvek::BitmapTextHandle>();
    overlay_[i] = ScreenFamily::Member<Talvek::SpriteHandle>(World(), "UISubtitlesOverlay");
    Talvek::EntityHandle backdrop;
    World()->EntityByName(backdrop, "UISubtitlesOverlay");
    if (!backdrop.Exists()) {
        overlay_[i] = entity.Get<Talvek::SpriteHandle>();
    }
}

void SubtitlesSystem::opacity_(unsigned i, float opacity) {
    subtitleOpacity_[i] = opacity;
    if (text_[i].Exists()) {
        text_[i].Opacity(opacity);
    }
    if (overlay_[i].Exists()) {
        overlay_[i].Opacity(opacity);
    }
}

void SubtitlesSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (fadingOut_[i] != 0) {
            subtitleTime_[i] += dt;
            const float b = std::clamp(2.0f * subtitleTime_[i], 0.0f, 1.0f);
            opacity_(i, subtitleFadeFrom_[i] + Talvek::Interpolation::Linear(b) * (0.0f - subtitleFadeFrom_[i]));
            if (b >= 1.0f) {
                subtitleTime_[i] = 0.0f;
                fadingOut_[i] = 0;
            }
            continue;
        }
        if (pendingText_[i].empty()) {
            continue;
        }
        if (subtitleTime_[i] == 0.0f && text_[i].Exists()) {
            text_[i].Text(Talvek::FixedString(pendingText_[i].substr(0, MaxLine)));
        }
        subtitleTime_[i] += dt;
        if (subtitleOpacity_[i] < 1.0f) {
            opacity_(i, std::clamp(2.0f * subtitleTime_[i], 0.0f, 1.0f));
        }
        // The fade-out starts half a second early so that the line is gone at its time.
        if (subtitleDuration_[i] > 0.0f && subtitleTime_[i] > subtitleDuration_[i] - LineFadeTime) {
            pendingText_[i].clear();
            fadingOut_[i] = 1;
            subtitleTime_[i] = 0.0f;
            subtitleFadeFrom_[i] = subtitleOpacity_[i];
        }
    }
}

void SubtitlesSystem::Show(unsigned i, const std::string& text, float duration) {
    if (fadingOut_[i] == 0 && !pendingText_[i].empty()) {
        fadingOut_[i] = 1;
        subtitleFadeFrom_[i] = subtitleOpacity_[i];
        subtitleTime_[i] = 0.0f;
    }
    pendingText_[i] = text;
    subtitleDuration_[i] = duration;
}

}  // namespace Quillmoor
