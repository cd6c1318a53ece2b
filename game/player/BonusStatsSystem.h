// The entity system of component type "BonusStats": breakable crystals that reward the player
// for piling damage on them. The first hit starts a "Duration" clock and grants nothing; every
// later hit (all hits of one frame count as one) raises the player's maximum health (mask 1),
// maximum mana (mask 2) or both at half the amount each (mask 3) to the total damage over
// "BonusDivisor", kept within "MinBonus" .. "MaxBonus". The crystal's combat health is only a
// gauge: it is refilled after every hit. When the clock runs out the crystal shatters (burst
// particles of child 0, "CrystalBreak", its parent's body disabled, no more hits, its hint icon
// off), hides its model and 3 s later destroys its parent, and itself with it.
// Grants go to the entity named "Player" when it holds both a player and a combat component.
// Threads: the update thread; loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/ui/UIOverlayInteractIconSystem.h"

namespace Quillmoor {

class BonusStatsSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::BonusStats;
    static constexpr unsigned RaiseHealth = 1, RaiseMana = 2, RaiseBoth = 3;
    static constexpr float ShakeTime = 0.1f;
    static constexpr unsigned SparkleCount = 30, BurstCount = 100;
    static constexpr float BreakVolume = 0.9f;

    static inline const float defaultDuration_ = 7.0f;
    static inline const uint32_t defaultBonusMask_ = RaiseHealth;
    static inline const float defaultMinBonus_ = 5.0f;
    static inline const float defaultMaxBonus_ = 20.0f;
    static inline const float defaultBonusDivisor_ = 11.0f;
    static inline const Talvek::FixedString defaultHintName_{""};
    static inline const float defaultRemovalDelay_ = 3.0f;
    static inline const float defaultShakeTime_ = ShakeTime;
    static inline const float defaultShakeSize_ = 0.05f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the crystal's combat, transform, model and sound emitter, its rest position, the
    // particle systems of children 0 (burst) and 1 (sparkle) and the hint icon of "HintName"
    // (each left empty when absent), and the clock from "Duration".
    void InitComponent(unsigned* component) override;

    // Phase 2: shaking, hits and grants, the clock, the shatter and the removal.
    void Update(float dt);

    bool Hit(unsigned i) const { return hit_[i] != 0; }
    bool Broken(unsigned i) const { return broken_[i] != 0; }
    float Granted(unsigned i) const { return granted_[i]; }
    float Damage(unsigned i) const { return damage_[i]; }
    float TimeLeft(unsigned i) const { return timeLeft_[i]; }

private:
    // The later hit's grant of delta to the player by the crystal's mask.
    void grant_(unsigned i, float delta);
    void shatter_(unsigned i);

    std::vector<float> duration_;
    std::vector<uint32_t> bonusMask_;
    std::vector<float> minBonus_;
    std::vector<float> maxBonus_;
    std::vector<float> bonusDivisor_;
    std::vector<Talvek::FixedString> hintName_;
    std::vector<int32_t> hit_;
    std::vector<int32_t> broken_;
    std::vector<float> removalDelay_;
    std::vector<float> timeLeft_;
    std::vector<float> shakeTime_;
    std::vector<float> shakeSize_;
    std::vector<float> damage_;
    std::vector<float> granted_;
    std::vector<Talvek::Vector3> restPosition_;
    std::vector<CombatHandle> combat_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::ModelHandle> model_;
    std::vector<Talvek::ParticleSystemHandle> burst_;
    std::vector<Talvek::ParticleSystemHandle> sparkle_;
    std::vector<Talvek::SoundEmitterHandle> sound_;
    std::vector<UIOverlayInteractIconHandle> hintIcon_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
