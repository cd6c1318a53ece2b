// The entity system of component type "DissolveEffect": one "Amount" per component, from 0 to
// 1, that other systems write (the player's staff fades its glows with it) and the entity's
// look reads. It keeps the value only; nothing here draws.
// Threads: the update thread; loading at the frame seam. Nothing locks.
#pragma once

#include <vector>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {

class DissolveEffectSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::DissolveEffect;

    static inline const float defaultAmount_ = 0.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    // Declares the column; no update.
    [[nodiscard]] bool Init() override;

private:
    friend class DissolveEffectHandle;

    std::vector<float> amount_;

    static const bool attributesRegistered_;
};

// A "DissolveEffect" component: the system and the component's stable index pointer.
class DissolveEffectHandle {
public:
    using SystemType = DissolveEffectSystem;

    DissolveEffectHandle() = default;
    DissolveEffectHandle(DissolveEffectSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    float Amount() const { return system_->amount_[*component_]; }
    void Amount(float amount) { system_->amount_[*component_] = amount; }

private:
    DissolveEffectSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
