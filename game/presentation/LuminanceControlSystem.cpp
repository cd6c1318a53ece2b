/*
 * Supplies a model's colour, and on request a second one behind it, as a single block of shader
 * constants. Awake fixes the block's length, each update queues a copy, and at the seam publish_
 * reads the columns as they stand at that moment. Binding and drawing are left to the base class.
 */
#include "game/presentation/LuminanceControlSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar luminanceRegistrar(LuminanceControlSystem::Id, &LuminanceControlSystem::Create);
}  // namespace

// The order fixes the packed record of concept and world files.
const bool LuminanceControlSystem::attributesRegistered_ = [] {
    using S = LuminanceControlSystem;
    RegisterAttribute<S, Talvek::Color, &S::color_, &defaultColor_>("Color");
    RegisterAttribute<S, Talvek::Color, &S::modifier_, &defaultModifier_>("Modifier");
    RegisterAttribute<S, uint32_t, &S::constantGroup_, &defaultConstantGroup_>("ConstantGroup");
    RegisterAttribute<S, uint32_t, &S::shaderOffset_, &defaultShaderOffset_>("ShaderOffset");
    RegisterAttribute<S, uint32_t, &S::allowsModifiers_, &defaultAllowsModifiers_>("AllowsModifiers");
    return true;
}();

Talvek::EntitySystem* LuminanceControlSystem::Create() { return new LuminanceControlSystem; }

bool LuminanceControlSystem::Init() {
    RegisterColumn<&defaultColor_>(color_);
    RegisterColumn<&defaultModifier_>(modifier_);
    RegisterColumn<&defaultConstantGroup_>(constantGroup_);
    RegisterColumn<&defaultShaderOffset_>(shaderOffset_);
    RegisterColumn<&defaultAllowsModifiers_>(allowsModifiers_);
    // No attribute feeds this column; awake_ fills it before publish_ first reads it.
    RegisterColumn<nullptr>(withModifier_);
    RegisterEffectColumns();
    return PostInit();
}

bool LuminanceControlSystem::PostInit() {
    RegisterUpdate(6, Talvek::DelegateEx<float, void>::FromMethod<ModelEffectSystem, &ModelEffectSystem::QueuePublish>(this));
    return true;
}

void LuminanceControlSystem::awake_(unsigned i) { withModifier_[i] = allowsModifiers_[i] != 0 ? 1 : 0; }

void LuminanceControlSystem::publish_(unsigned i, ModelEffectContext& context) {
    // The colour, then the modifier right after it: one run of bytes.
    const Talvek::Color values[2] = {color_[i], modifier_[i]};
    // At the default offset of 16 the colour fills bytes 16 to 31 and the modifier 32 to 47.
    // Without the modifier the size is 16, so the program's own values behind the colour stay in
    // place.
    context.Publish(constantGroup_[i], shaderOffset_[i], values,
                    withModifier_[i] != 0 ? uint32_t(sizeof(values)) : uint32_t(sizeof(Talvek::Color)));
}

}  // namespace Quillmoor
