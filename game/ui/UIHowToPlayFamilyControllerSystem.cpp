/*
 * Builds a two-member screen, a panel and a back button, whose release hides the screen through
 * the inherited Show.
 */
#include "game/ui/UIHowToPlayFamilyControllerSystem.h"

#include "engine/world/GameFactory.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UIHowToPlayFamilyControllerSystem::Id, &UIHowToPlayFamilyControllerSystem::Create);
}  // namespace

Talvek::EntitySystem* UIHowToPlayFamilyControllerSystem::Create() { return new UIHowToPlayFamilyControllerSystem; }

void UIHowToPlayFamilyControllerSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    initMembers_(i, {{"UIHowToPlay", Panel}, {"UIHowToPlayBack", Pressable}});
    // Index 1 is the back button's place in the list above, so a reordered list needs a new index
    // here.
    onRelease_<UIHowToPlayFamilyControllerSystem, &UIHowToPlayFamilyControllerSystem::back_>(i, 1);
}

}  // namespace Quillmoor
