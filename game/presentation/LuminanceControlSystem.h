// The entity system of component type "LuminanceControl": per component the colour (and an
// optional modifier colour) that its entity's model is drawn with: at every draw of one of the
// model's meshes, "Color" goes to byte "ShaderOffset" of constant group "ConstantGroup" of the
// program of the pass being drawn (the default material's while the model's loads), and, when
// "AllowsModifiers" was set at awake, "Modifier" to the 16 bytes after it. Other systems drive
// it through the handle: the combat hit flash and the pressure plates write the colour, the
// luminance fader the modifier.
// Threads: the handle and the seam copy's queueing (phase 6) on the update thread; the rest
// as ModelEffectSystem says.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/ModelEffectSystem.h"

namespace Quillmoor {

class LuminanceControlSystem : public ModelEffectSystem {
public:
    static constexpr unsigned Id = ComponentTypeId::LuminanceControl;

    static inline const Talvek::Color defaultColor_{0, 0, 0, 0};
    static inline const Talvek::Color defaultModifier_{1, 1, 1, 1};
    static inline const uint32_t defaultConstantGroup_ = 1;
    static inline const uint32_t defaultShaderOffset_ = 16;
    static inline const uint32_t defaultAllowsModifiers_ = 0;

    LuminanceControlSystem() : ModelEffectSystem("LuminanceControl", ModelEffectContext::Program::DrawnPass) {}
    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Phase 6: has the columns copied for drawing at the seam.
    bool PostInit() override;

private:
    friend class LuminanceControlHandle;

    // Fixes, from "AllowsModifiers" as it is now, whether the modifier is written.
    void awake_(unsigned index) override;
    void publish_(unsigned index, ModelEffectContext& context) override;

    std::vector<Talvek::Color> color_;
    std::vector<Talvek::Color> modifier_;
    std::vector<uint32_t> constantGroup_;
    std::vector<uint32_t> shaderOffset_;
    std::vector<uint32_t> allowsModifiers_;
    std::vector<uint8_t> withModifier_;   // "AllowsModifiers" as it was at awake

    static const bool attributesRegistered_;
};

// A LuminanceControl component: the system and the component's stable index pointer.
class LuminanceControlHandle {
public:
    using SystemType = LuminanceControlSystem;

    LuminanceControlHandle() = default;
    LuminanceControlHandle(LuminanceControlSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // The colour the model is drawn with.
    TALVEK_COLUMN_ACCESSORS(Talvek::Color, Color, color_)
    // The second colour, reaching the shader only when the component allows modifiers.
    TALVEK_COLUMN_ACCESSORS(Talvek::Color, Modifier, modifier_)
    const ModelEffectContext* Context() const { return system_->Context(*component_); }

private:
    LuminanceControlSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
