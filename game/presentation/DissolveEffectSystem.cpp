#include "game/presentation/DissolveEffectSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar dissolveEffectRegistrar(DissolveEffectSystem::Id, &DissolveEffectSystem::Create);
}  // namespace

const bool DissolveEffectSystem::attributesRegistered_ = [] {
    using S = DissolveEffectSystem;
    RegisterAttribute<S, float, &S::amount_, &defaultAmount_>("Amount");
    return true;
}();

Talvek::EntitySystem* DissolveEffectSystem::Create() { return new DissolveEffectSystem; }

bool DissolveEffectSystem::Init() {
    RegisterColumn<&defaultAmount_>(amount_);
    return PostInit();
}

}  // namespace Quillmoor
