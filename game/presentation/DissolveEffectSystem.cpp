/*
 * Keeps a dissolve amount and a shader byte offset per component and hands both to the shared
 * model-effect machinery. The base class queues the publish in phase 6, and publish_ supplies what
 * is specific to this effect.
 */
#include "game/presentation/DissolveEffectSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar dissolveEffectRegistrar(DissolveEffectSystem::Id, &DissolveEffectSystem::Create);
}  // namespace

// The order fixes the packed record of concept and world files.
const bool DissolveEffectSystem::attributesRegistered_ = [] {
    using S = DissolveEffectSystem;
    RegisterAttribute<S, float, &S::amount_, &defaultAmount_>("Amount");
    RegisterAttribute<S, uint32_t, &S::shaderOffset_, &defaultShaderOffset_>("ShaderOffset");
    return true;
}();

Talvek::EntitySystem* DissolveEffectSystem::Create() { return new DissolveEffectSystem; }

bool DissolveEffectSystem::Init() {
    RegisterColumn<&defaultAmount_>(amount_);
    RegisterColumn<&defaultShaderOffset_>(shaderOffset_);
    RegisterEffectColumns();
    return PostInit();
}

bool DissolveEffectSystem::PostInit() {
    // The delegate binds the base class's QueuePublish, so this system needs no update method of
    // its own.
    RegisterUpdate(6, Talvek::DelegateEx<float, void>::FromMethod<ModelEffectSystem, &ModelEffectSystem::QueuePublish>(this));
    return true;
}

void DissolveEffectSystem::publish_(unsigned i, ModelEffectContext& context) {
    // Four bytes go to the component's offset; with the default of 12 they fill bytes 12 to 15 of
    // the group.
    context.Publish(Group, shaderOffset_[i], &amount_[i], sizeof(float));
}

}  // namespace Quillmoor
