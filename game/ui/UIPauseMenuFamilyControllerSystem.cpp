#include "game/ui/UIPauseMenuFamilyControllerSystem.h"

#include "engine/world/GameFactory.h"
#include "game/ui/ScreenFamily.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar pauseRegistrar(UIPauseMenuFamilyControllerSystem::Id,
                                             &UIPauseMenuFamilyControllerSystem::Create);
}  // namespace

Talvek::EntitySystem* UIPauseMenuFamilyControllerSystem::Create() { return new UIPauseMenuFamilyControllerSystem; }

bool UIPauseMenuFamilyControllerSystem::Init() {
    RegisterColumn<&defaultPauseAllowed_>(pauseAllowed_);
    return PostInit();
}

UIPauseMenuFamilyControllerHandle UIPauseMenuFamilyControllerHandle::Find(Talvek::World* world) {
    return ScreenFamily::Member<UIPauseMenuFamilyControllerHandle>(world, "UIPauseMenuFamilyEntity");
}

}  // namespace Quillmoor
