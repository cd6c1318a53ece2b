// The entity system of component type "UIOptionFamilyController": the options screen over the
// main menu or the pause screen, with its background ("UIOptionBG", whose opacity tells its
// openers whether it is shown), its buttons and its back button ("UIOptionBack").
// Threads: the update thread.
#pragma once

#include "engine/world/ComponentTypes.h"
#include "game/ui/ScreenFamilySystem.h"

namespace Quillmoor {

class UIOptionFamilyControllerSystem : public ScreenFamilySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::UIOptionFamilyController;
    enum : unsigned { Background, Apply, Back, Tick, Left, Right, MusicKnob, SoundKnob, MemberCount };

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }
    void InitComponent(unsigned* component) override;
    // Phase 2: only the first component with a fade running moves in a frame.
    void Update(float dt) override;

private:
    void back_(unsigned i) { Show(i, false); }
};

using UIOptionFamilyControllerHandle = ScreenFamilyHandle<UIOptionFamilyControllerSystem>;

}  // namespace Quillmoor
