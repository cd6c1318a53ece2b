// The entity system of component type "UISureRestartFamilyController": the question before the level starts over (opened by the pause screen): yes loads the current world again.
// Threads: the update thread.
#pragma once

#include "game/framework/GameComponentTypes.h"
#include "game/ui/ConfirmationFamilySystem.h"

namespace Quillmoor {

class UISureRestartFamilyControllerSystem : public ConfirmationFamilySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UISureRestartFamilyController;

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }

    // Asks the game state to load its current world again.
    static void Restart();

protected:
    Names names_() const override { return {"UISureRestart", "UIRestartYes", "UIRestartNo"}; }
    void confirm_(unsigned i) override;
};

using UISureRestartFamilyControllerHandle = ScreenFamilyHandle<UISureRestartFamilyControllerSystem>;

}  // namespace Quillmoor
