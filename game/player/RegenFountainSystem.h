// The entity system of component type "RegenFountain": while the entity named "Player" stands
// within "HealRadius" (in three dimensions, the edge included) of a fountain, the fountain
// refills her health (mask bit 1), her mana (bit 2) or both at "RegenRate" points a second, up
// to her maxima, and lights her matching regeneration glow. Fountains in reach add up; mask 0
// switches one off. The player is found once per awakened fountain, for the whole system;
// without a "Player" holding the player and combat components fountains give nothing.
// Threads: the update thread; loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/player/LaylaSystem.h"

namespace Quillmoor {

class RegenFountainSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::RegenFountain;
    static constexpr unsigned RefillHealth = 1, RefillMana = 2;

    static inline const uint32_t defaultRegenMask_ = 0;
    static inline const float defaultHealRadius_ = 1.0f;
    static inline const float defaultRegenRate_ = 1.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Finds "Player" again (her player and combat handles) and takes the fountain's transform.
    void AwakeComponent(unsigned* component) override;

    // Phase 2: every switched-on fountain in reach refills the player by its rate times dt.
    void Update(float dt);

private:
    std::vector<uint32_t> regenMask_;
    std::vector<float> healRadius_;
    std::vector<float> regenRate_;
    std::vector<Talvek::TransformHandle> transform_;

    LaylaHandle player_;
    CombatHandle combat_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
