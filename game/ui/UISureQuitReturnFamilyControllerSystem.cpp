/*
 * Leaves the current level for a menu world once the player confirms. The menu's name is a
 * per-component attribute, and confirmation passes the component index to ReturnToMenu, which
 * hands that name to the shared world switch.
 */
#include "game/ui/UISureQuitReturnFamilyControllerSystem.h"

#include "game/ui/ScreenFamily.h"
#include "engine/world/GameFactory.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UISureQuitReturnFamilyControllerSystem::Id, &UISureQuitReturnFamilyControllerSystem::Create);
}  // namespace

Talvek::EntitySystem* UISureQuitReturnFamilyControllerSystem::Create() { return new UISureQuitReturnFamilyControllerSystem; }

const bool UISureQuitReturnFamilyControllerSystem::attributesRegistered_ = [] {
    using S = UISureQuitReturnFamilyControllerSystem;
    RegisterAttribute<S, FixedString, &S::menuLevel_, &S::defaultText_>("MenuLevel");
    return true;
}();

void UISureQuitReturnFamilyControllerSystem::declareColumns_() { RegisterColumn<&defaultText_>(menuLevel_); }

// ReturnToMenu is public, so the same switch can also be made directly, without the question being
// answered.
void UISureQuitReturnFamilyControllerSystem::confirm_(unsigned i) { ReturnToMenu(i); }

void UISureQuitReturnFamilyControllerSystem::ReturnToMenu(unsigned i) { ScreenFamily::SwitchWorld(menuLevel_[i].Str()); }

}  // namespace Quillmoor
