// The entity system of component type "Charger": one flag of the charger enemy, "IsMounted",
// set only by concept and world data and read by its behaviour tree. No update, no hooks.
// Update thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ChargerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Charger;

    static inline const bool defaultIsMounted_ = false;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;

private:
    friend class ChargerHandle;

    std::vector<uint32_t> isMounted_;

    static const bool attributesRegistered_;
};

// A "Charger" component: the system and the component's stable index pointer.
class ChargerHandle {
public:
    using SystemType = ChargerSystem;

    ChargerHandle() = default;
    ChargerHandle(ChargerSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    bool IsMounted() const { return system_->isMounted_[*component_] != 0; }

private:
    ChargerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
