// The entity system of component type "UIHowToPlayFamilyController": the how-to-play sheet
// ("UIHowToPlay") with its back button ("UIHowToPlayBack"), opened over the main menu or the
// pause screen and closed by its back button or its opener's Esc.
// Threads: the update thread.
#pragma once

#include "game/framework/GameComponentTypes.h"
#include "game/ui/ScreenFamilySystem.h"

namespace Quillmoor {

class UIHowToPlayFamilyControllerSystem : public ScreenFamilySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UIHowToPlayFamilyController;

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }
    void InitComponent(unsigned* component) override;

private:
    void back_(unsigned i) { Show(i, false); }
};

using UIHowToPlayFamilyControllerHandle = ScreenFamilyHandle<UIHowToPlayFamilyControllerSystem>;

}  // namespace Quillmoor
