// The entity system of component type "UISureQuitFamilyController": the question before the program ends (opened by the main menu): yes ends the main loop after this frame.
// Threads: the update thread.
#pragma once

#include "game/framework/GameComponentTypes.h"
#include "game/ui/ConfirmationFamilySystem.h"

namespace Quillmoor {

class UISureQuitFamilyControllerSystem : public ConfirmationFamilySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UISureQuitFamilyController;

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }

protected:
    Names names_() const override { return {"UISureQuit", "UIQuitYes", "UIQuitNo"}; }
    void confirm_(unsigned i) override;
};

using UISureQuitFamilyControllerHandle = ScreenFamilyHandle<UISureQuitFamilyControllerSystem>;

}  // namespace Quillmoor
