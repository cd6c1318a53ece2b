// The entity system of component type "UIBarFamilyController", the heads-up bar of the
// player's health and mana. So far it keeps only the two length factors (the maximum divided
// by the base value, 1 for a new component) that the save game and the bonus stats set; the
// bar's pictures do not follow them yet.
// Threads: the update thread; nothing locks.
#pragma once

#include <vector>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Quillmoor {

class UIBarFamilyControllerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::UIBarFamilyController;
    static inline const float defaultScale_ = 1.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;

private:
    friend class UIBarFamilyControllerHandle;

    std::vector<float> healthScale_;
    std::vector<float> manaScale_;
};

// A "UIBarFamilyController" component: the system and the component's stable index pointer.
class UIBarFamilyControllerHandle {
public:
    using SystemType = UIBarFamilyControllerSystem;

    UIBarFamilyControllerHandle() = default;
    UIBarFamilyControllerHandle(UIBarFamilyControllerSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    // Stores the health bar's length factor (maximum health / base health).
    void SetHealthScale(float factor) { system_->healthScale_[*component_] = factor; }
    // Stores the mana bar's length factor (maximum mana / base mana).
    void SetManaScale(float factor) { system_->manaScale_[*component_] = factor; }
    float HealthScale() const { return system_->healthScale_[*component_]; }
    float ManaScale() const { return system_->manaScale_[*component_]; }

private:
    UIBarFamilyControllerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
