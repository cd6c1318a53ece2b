/*
 * Moves a sprite onto the mouse and blends its opacity toward shown or hidden, with one slot per
 * component in parallel columns. UICursorHandle::Visible records the target, the starting opacity
 * and a zeroed timer; Update later reads these and changes the sprite. AwakeComponent must have
 * fetched the sprite and resize handles by then, and an absent one just skips its half of the
 * work.
 */
#include "game/ui/UICursorSystem.h"

#include <algorithm>

#include "engine/app/Game.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/os/Mouse.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar uiCursorRegistrar(UICursorSystem::Id, &UICursorSystem::Create);
}  // namespace

Talvek::EntitySystem* UICursorSystem::Create() { return new UICursorSystem; }

bool UICursorSystem::Init() {
    RegisterColumn<nullptr>(resize_);
    RegisterColumn<nullptr>(sprite_);
    RegisterColumn<&defaultFadeFrom_>(fadeFrom_);
    RegisterColumn<&defaultVisible_>(visible_);
    RegisterColumn<&defaultFadeTimer_>(fadeTimer_);
    return PostInit();
}

bool UICursorSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<UICursorSystem, &UICursorSystem::Update>(this));
    return true;
}

void UICursorSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle own = ComponentEntity(i);
    resize_[i] = {};
    sprite_[i] = {};
    resize_[i] = own.Get<Talvek::UIResizeHandle>();
    sprite_[i] = own.Get<Talvek::SpriteHandle>();
}

void UICursorSystem::Update(float) {
    const float frame = Talvek::Game::Instance().FrameTime();
    const Talvek::Vector2 mouse = Talvek::MouseBase::GetMouseNormalizedPosition(0);
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (fadeTimer_[i] < FadeTime) {
            fadeTimer_[i] += frame;
            // The factor 4 is 1 / FadeTime, so a timer of 0.1 gives 0.4. The clamp matters on the
            // last step: 0.24 plus a 0.02 frame gives 1.04, which is cut to 1 so the blend does
            // not overshoot its target.
            const float c = std::clamp(4.0f * fadeTimer_[i], 0.0f, 1.0f);
            const float target = visible_[i] != 0 ? 1.0f : 0.0f;
            if (sprite_[i].Exists()) {
                sprite_[i].Opacity(fadeFrom_[i] + Talvek::Interpolation::Linear(c) * (target - fadeFrom_[i]));
            }
        }
        if (resize_[i].Exists()) {
            const Talvek::Vector3& at = resize_[i].Position();
            resize_[i].Position(Talvek::Vector3(mouse.x, mouse.y, at.z));
        }
    }
}

void UICursorHandle::Visible(bool shown) {
    const unsigned i = *component_;
    if ((system_->visible_[i] != 0) == shown) {
        return;
    }
    system_->visible_[i] = shown ? 1 : 0;
    const Talvek::SpriteHandle& sprite = system_->sprite_[i];
    // Without a sprite the fade starts at the end opposite its target: 0 when showing, 1 when
    // hiding.
    system_->fadeFrom_[i] = sprite.Exists() ? sprite.Opacity() : (shown ? 0.0f : 1.0f);
    system_->fadeTimer_[i] = 0.0f;
}

}  // namespace Quillmoor
