#include "game/ui/UIOptionFamilyControllerSystem.h"

#include "engine/foundation/app/Game.h"
#include "engine/world/GameFactory.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UIOptionFamilyControllerSystem::Id, &UIOptionFamilyControllerSystem::Create);

constexpr unsigned Control = ScreenFamilySystem::Moves | ScreenFamilySystem::Fades | ScreenFamilySystem::Button;
}  // namespace

Talvek::EntitySystem* UIOptionFamilyControllerSystem::Create() { return new UIOptionFamilyControllerSystem; }

void UIOptionFamilyControllerSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    initMembers_(i, {{"UIOptionBG", Panel}, {"UIApply", Control}, {"UIOptionBack", Pressable}, {"UITick", Control},
                     {"UIOptionLeft", Control}, {"UIOptionRight", Control}, {"UIKnobBGM", Control},
                     {"UIKnobSFX", Control}});
    onRelease_<UIOptionFamilyControllerSystem, &UIOptionFamilyControllerSystem::back_>(i, Back);
}

void UIOptionFamilyControllerSystem::Update(float) {
    const float dt = Talvek::Game::Instance().FrameTime();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        if (fade_(*it, dt)) {
            return;
        }
    }
}

}  // namespace Quillmoor
