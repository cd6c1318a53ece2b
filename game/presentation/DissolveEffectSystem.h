// The entity system of component type "DissolveEffect": one "Amount" per component that its
// entity's model shader dissolves the model by (1 shows it whole, 0 dissolves it away),
// written at byte "ShaderOffset" of constant group 1 of pass 0's program every time a mesh
// of the model is drawn. Other systems write the amount through the handle (the player's
// staff cross-fades its glows with it).
// Threads: the handle and the seam copy's queueing (phase 6) on the update thread; the rest
// as ModelEffectSystem says.
#pragma once

#include <cstdint>
#include <vector>

#include "game/framework/GameComponentTypes.h"
#include "game/presentation/ModelEffectSystem.h"

namespace Quillmoor {

class DissolveEffectSystem : public ModelEffectSystem {
public:
    static constexpr unsigned Id = ComponentTypeId::DissolveEffect;
    static constexpr uint32_t Group = 1;

    static inline const float defaultAmount_ = 1.0f;
    static inline const uint32_t defaultShaderOffset_ = 12;

    DissolveEffectSystem() : ModelEffectSystem("DissolveEffect", ModelEffectContext::Program::PassZeroLoaded) {}
    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Phase 6: has the columns copied for drawing at the seam.
    bool PostInit() override;

private:
    friend class DissolveEffectHandle;

    void publish_(unsigned index, ModelEffectContext& context) override;

    std::vector<float> amount_;
    std::vector<uint32_t> shaderOffset_;

    static const bool attributesRegistered_;
};

// A "DissolveEffect" component: the system and the component's stable index pointer.
class DissolveEffectHandle {
public:
    using SystemType = DissolveEffectSystem;

    DissolveEffectHandle() = default;
    DissolveEffectHandle(DissolveEffectSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    TALVEK_COLUMN_ACCESSORS(float, Amount, amount_)
    const ModelEffectContext* Context() const { return system_->Context(*component_); }

private:
    DissolveEffectSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
