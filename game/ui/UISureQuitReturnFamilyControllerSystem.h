// The entity system of component type "UISureQuitReturnFamilyController": the question before a level is left for its menu world (opened by the pause screen): yes switches to the world its "MenuLevel" names.
// Threads: the update thread.
#pragma once

#include "game/framework/GameComponentTypes.h"
#include "game/ui/ConfirmationFamilySystem.h"

namespace Quillmoor {

class UISureQuitReturnFamilyControllerSystem : public ConfirmationFamilySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UISureQuitReturnFamilyController;
    static inline const Talvek::FixedString defaultText_{};

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }

    // Points the game state at "MenuLevel" and asks for the switch; the question goes with its
    // world.
    void ReturnToMenu(unsigned i);

protected:
    void declareColumns_() override;
    Names names_() const override { return {"UISureQuitReturn", "UIQuitReturnYes", "UIQuitReturnNo"}; }
    void confirm_(unsigned i) override;

private:
    std::vector<FixedString> menuLevel_;
    static const bool attributesRegistered_;
};

using UISureQuitReturnFamilyControllerHandle = ScreenFamilyHandle<UISureQuitReturnFamilyControllerSystem>;

}  // namespace Quillmoor
