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
    return PostInit();
}

}  // namespace Quillmoor
