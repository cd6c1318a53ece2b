// The entity system of component type "AreaEffect": a lingering cloud on the ground, such as
// the poison a landed bomb leaves. While its time runs (phase 2) it keeps the damage-over-time
// record of the player standing within its radius topped up with its damage per second and
// its own time left; when the time is up it stops the particles of its first child, waits for
// the longest of them to die out and destroys its entity. Only "Player" is ever affected.
// Update thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class AreaEffectSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::AreaEffect;
    // "AreaEffect" value that poisons the player; any other does nothing to anyone.
    static constexpr uint32_t POISON = 1;
    // Bit of the player's damage-over-time flags that says poisoned.
    static constexpr unsigned POISONED_BIT = 0x1;

    static inline const float defaultRadius_ = 0.0f;
    static inline const float defaultDuration_ = 1.0f;
    static inline const float defaultDamagePerSecond_ = 1.0f;
    static inline const uint32_t defaultCode_ = 0;
    static inline const float defaultFade_ = 0.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;

    // Seconds of cloud left, and of fading once that is spent, by component index.
    float TimeLeft(unsigned index) const { return timeLeft_[index]; }
    float Fade(unsigned index) const { return fade_[index]; }

private:
    void update_(float dt);
    // Time up: stop the particles and start the fade, or go at once when nothing shows.
    void endCloud_(unsigned index, float dt);

    std::vector<float> radius_;
    std::vector<float> timeLeft_;
    std::vector<float> damagePerSecond_;
    std::vector<uint32_t> effect_;
    std::vector<uint32_t> comType_;
    std::vector<float> fade_;   // 0 until the time is up; then seconds left; below 0 once gone

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
