/*
 * Registers the charger's system with its single flag, which starts as false unless data sets it;
 * no update is registered, so the value is simply stored.
 */
#include "game/enemies/ChargerSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar chargerRegistrar(ChargerSystem::Id, &ChargerSystem::Create);
}  // namespace

const bool ChargerSystem::attributesRegistered_ = [] {
    using S = ChargerSystem;
    RegisterAttribute<S, bool, &S::isMounted_, &defaultIsMounted_>("IsMounted");
    return true;
}();

Talvek::EntitySystem* ChargerSystem::Create() { return new ChargerSystem; }

bool ChargerSystem::Init() {
    RegisterColumn<&defaultIsMounted_>(isMounted_);
    return PostInit();
}

}  // namespace Quillmoor
