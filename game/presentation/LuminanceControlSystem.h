// The entity system of component type "LuminanceControl": per component the colour (and an
// optional modifier colour) that its entity's model is drawn with. Other systems drive it by
// writing the colour through the handle: the combat hit flash reads it once and then writes
// it while a flash runs. For now the component holds its values only; nothing draws with them.
// Update thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {

class LuminanceControlSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::LuminanceControl;

    static inline const Talvek::Color defaultColor_{0, 0, 0, 0};
    static inline const Talvek::Color defaultModifier_{1, 1, 1, 1};
    static inline const uint32_t defaultConstantGroup_ = 1;
    static inline const uint32_t defaultShaderOffset_ = 16;
    static inline const uint32_t defaultAllowsModifiers_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;

private:
    friend class LuminanceControlHandle;

    std::vector<Talvek::Color> color_;
    std::vector<Talvek::Color> modifier_;
    std::vector<uint32_t> constantGroup_;
    std::vector<uint32_t> shaderOffset_;
    std::vector<uint32_t> allowsModifiers_;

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
    const Talvek::Color& Color() const { return system_->color_[*component_]; }
    void Color(const Talvek::Color& color) { system_->color_[*component_] = color; }
    // The second colour, reaching the shader only when the component allows modifiers.
    const Talvek::Color& Modifier() const { return system_->modifier_[*component_]; }
    void Modifier(const Talvek::Color& modifier) { system_->modifier_[*component_] = modifier; }

private:
    LuminanceControlSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
