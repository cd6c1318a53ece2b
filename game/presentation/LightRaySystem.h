// The entity system of component type "LightRay": a texture offset that scrolls at
// "Velocity" per second (never wrapped), written at every draw of the entity's model into
// constant group 0 of pass 0's program at bytes 208 and 212 (a shaft of light whose motes
// drift through it).
// Threads: the scrolling (phase 3) on the update thread; the rest as ModelEffectSystem says.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/ModelEffectSystem.h"

namespace Quillmoor {

class LightRaySystem : public ModelEffectSystem {
public:
    static constexpr unsigned Id = ComponentTypeId::LightRay;
    static constexpr uint32_t Group = 0;
    static constexpr uint32_t Offset = 208;   // offset x, y

    static inline const Talvek::Vector2 defaultVelocity_{0, 0};

    LightRaySystem() : ModelEffectSystem("LightRay", ModelEffectContext::Program::PassZeroLoaded) {}
    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Phase 3: the scrolling, which also has the columns copied for drawing at the seam.
    bool PostInit() override;

    void Update(float dt);

private:
    friend class LightRayHandle;

    void publish_(unsigned index, ModelEffectContext& context) override;

    std::vector<Talvek::Vector2> velocity_;
    std::vector<Talvek::Vector2> offset_;

    static const bool attributesRegistered_;
};

// A "LightRay" component: the system and the component's stable index pointer.
class LightRayHandle {
public:
    using SystemType = LightRaySystem;

    LightRayHandle() = default;
    LightRayHandle(LightRaySystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    const Talvek::Vector2& Offset() const { return system_->offset_[*component_]; }
    const ModelEffectContext* Context() const { return system_->Context(*component_); }

private:
    LightRaySystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
