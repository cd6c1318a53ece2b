// The entity system of component type "Shield": the shield a guarding combatant carries as a
// child entity. Each row keeps the shield's health (always starting at 40, capped by "Health")
// and the divisor of the damage a guarded hit passes to it. The combat system finds the
// shield when its combatant starts, passes hits on through ShieldHandle::Damage and removes
// the shield once it is broken; this system has no per-frame work. Update thread only.
#pragma once

#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ShieldSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Shield;
    // Every shield starts with this much health, whatever its "Health" says.
    static constexpr float START_HEALTH = 40.0f;

    static inline const float defaultHealth_ = 40.0f;
    static inline const float defaultStartHealth_ = START_HEALTH;
    static inline const float defaultGuardDivision_ = 5.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Keeps the shield entity's own sound emitter (none: it breaks silently).
    void InitComponent(unsigned* component) override;

private:
    friend class ShieldHandle;

    std::vector<float> maxHealth_;
    std::vector<float> health_;
    std::vector<float> guardDivision_;
    std::vector<Talvek::SoundEmitterHandle> sound_;

    static const bool attributesRegistered_;
};

// A Shield component: the system and the component's stable index pointer.
class ShieldHandle {
public:
    using SystemType = ShieldSystem;

    ShieldHandle() = default;
    ShieldHandle(ShieldSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    float Health() const { return system_->health_[*component_]; }
    float MaxHealth() const { return system_->maxHealth_[*component_]; }
    float GuardDivision() const { return system_->guardDivision_[*component_]; }

    // Takes the amount off the health, caps it at "Health", and plays "Break" whenever the
    // health is then 0 or less (again on every later call until the shield is removed).
    void Damage(float amount);

private:
    ShieldSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
