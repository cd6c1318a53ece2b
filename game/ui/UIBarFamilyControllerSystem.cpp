#include "game/ui/UIBarFamilyControllerSystem.h"

#include "engine/world/GameFactory.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar barRegistrar(UIBarFamilyControllerSystem::Id, &UIBarFamilyControllerSystem::Create);
}  // namespace

Talvek::EntitySystem* UIBarFamilyControllerSystem::Create() { return new UIBarFamilyControllerSystem; }

bool UIBarFamilyControllerSystem::Init() {
    RegisterColumn<&defaultScale_>(healthScale_);
    RegisterColumn<&defaultScale_>(manaScale_);
    return PostInit();
}

}  // namespace Quillmoor
