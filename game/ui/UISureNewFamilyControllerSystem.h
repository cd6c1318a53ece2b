// The entity system of component type "UISureNewFamilyController": the question before a new
// game overwrites the saved one. Its opener hands it the level to start and a confirm
// delegate; yes writes a new save for that level through the world's "GameData", points the
// game state at it, calls the delegate and closes; no closes.
// Threads: the update thread.
#pragma once

#include "game/framework/GameComponentTypes.h"
#include "game/ui/ConfirmationFamilySystem.h"

namespace Quillmoor {

class UISureNewFamilyControllerSystem : public ConfirmationFamilySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UISureNewFamilyController;
    using ConfirmDelegate = Talvek::DelegateEx<Talvek::DelegateParameter&, void>;

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }

    void LevelName(unsigned i, const FixedString& name) { levelName_[i] = name; }
    const FixedString& LevelName(unsigned i) const { return levelName_[i]; }
    // Replaces any earlier delegate.
    void RegisterOnConfirmDelegate(unsigned i, const ConfirmDelegate& d) { confirmDelegate_[i] = d; }

protected:
    void declareColumns_() override;
    Names names_() const override { return {"UISureNew", "UINewYes", "UINewNo"}; }
    // A world without "GameData" starts the level unsaved (logged).
    void confirm_(unsigned i) override;

private:
    std::vector<FixedString> levelName_;
    std::vector<ConfirmDelegate> confirmDelegate_;
};

class UISureNewFamilyControllerHandle : public ScreenFamilyHandle<UISureNewFamilyControllerSystem> {
public:
    using ScreenFamilyHandle::ScreenFamilyHandle;
    void LevelName(const Talvek::FixedString& name) const { Family()->LevelName(*Component(), name); }
    void RegisterOnConfirmDelegate(const UISureNewFamilyControllerSystem::ConfirmDelegate& d) const {
        Family()->RegisterOnConfirmDelegate(*Component(), d);
    }
};

}  // namespace Quillmoor
