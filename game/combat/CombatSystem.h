// The entity system of component type "Combat": everything that can be hit. Per component
// it keeps the side it fights on, its health, how it takes damage (vulnerability, guard
// division, tolerance), the reaction the last hit left for its behaviour tree, knockback and
// stun, its shield, its hit flash and its hit and kill listeners. Combat events are fired at
// this system and change these rows; its own work is the hit flash, broken shields and the
// death of non-player combatants (phase 2) and clearing the hit flags (phase 3).
// Update thread only; the hooks run where the world adds and removes components.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/DelegateList.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/LuminanceControlSystem.h"

namespace Quillmoor {

class CombatHandle;

// 'V' takes damage, 'I' is hit and reacts but loses no health, 'E' is ignored by attacks.
namespace VulnerabilityCode {
enum : int32_t { V = 0, I = 1, E = 2 };
}

// A combatant's colour flash, driven through its LuminanceControl colour.
struct HitFlash {
    enum Mode : int32_t { Idle = 0, Fade = 1, Blink = 2 };

    LuminanceControlHandle luminance;   // empty: no flash
    Talvek::Color baseColor{1, 1, 1, 1};
    Talvek::Color flashColor{1, 1, 1, 1};
    float duration = 0.0f;
    float blinkPeriod = 0.0f;
    float timeLeft = 0.0f;
    float blinkTimeLeft = 0.0f;
    bool blinkOn = false;
    int32_t mode = Idle;

    // Starts a fade from the colour back to the base over length seconds; not over a blink.
    void StartFade(const Talvek::Color& color, float length);
    // Starts a blink between the colour and the base, toggling every period, for length.
    void StartBlink(const Talvek::Color& color, float length, float period);
};

class CombatSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Combat;

    static inline const int32_t defaultZero_ = 0;
    static inline const int32_t defaultOne_ = 1;
    static inline const uint32_t defaultTurnWhenFlinch_ = 1;
    static inline const float defaultFloatZero_ = 0.0f;
    static inline const float defaultHealth_ = 50.0f;
    static inline const float defaultRadius_ = 1.0f;
    static inline const float defaultYCenter_ = 0.5f;
    static inline const Talvek::Vector3 defaultVectorZero_{0, 0, 0};
    static inline const Talvek::FixedString defaultVulnerability_{"V"};
    static inline const Talvek::FixedString defaultEmpty_{};
    static inline const Talvek::FixedString defaultCombatType_{"NONE"};
    static inline const uint32_t defaultFaction_ = 0;
    static inline const HitFlash defaultHitFlash_{};
    static inline const int32_t defaultHeat_ = 10;
    static inline const uint8_t defaultIsLungeTarget_ = 1;
    static inline const float defaultGuardDivision_ = 5.0f;
    static inline const float defaultSinkTime_ = 1.2f;
    static inline const float defaultSinkSpeed_ = 0.2f;
    static inline const float defaultDeathTimer_ = 4.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Derives faction, health, tolerance left, vulnerability code, the flash link and shield.
    void InitComponent(unsigned* component) override;

    // The vulnerability code of a letter (either case), or -1 for any other character.
    static int32_t CodeOfLetter(char letter);
    // The handle of an allocated component index.
    CombatHandle Handle(unsigned index);
    // The world position of a component's entity (its transform's), or the origin without one.
    Talvek::Vector3 WorldPosition(unsigned index) const;
    // The body radius of a component index, for the shape tests.
    float RadiusOf(unsigned index) const { return radius_[index]; }
    // The world position of any entity's transform, or the origin without one.
    static Talvek::Vector3 WorldPositionOf(const Talvek::EntityHandle& entity);

private:
    friend class CombatHandle;
    friend class CombatEventBase;
    friend class SlashSpellEvent;

    // Phase 2: flash, shield, death countdown.
    void update_(float dt);
    // Phase 3: every hit-this-frame flag back to 0.
    void clearHits_(float dt);
    void stepFlash_(HitFlash& flash, float dt);
    void stepDeath_(unsigned index, float dt);
    void stepShield_(unsigned index);
    void linkFlash_(unsigned index, const Talvek::EntityHandle& entity);

    std::vector<int32_t> vulnerabilityCode_;
    std::vector<Talvek::FixedString> vulnerability_;
    std::vector<Talvek::FixedString> fxEntity_;
    std::vector<int32_t> hittable_;
    std::vector<int32_t> hitThisFrame_;
    std::vector<uint32_t> turnWhenFlinch_;
    std::vector<float> maxHealth_;
    std::vector<float> health_;
    std::vector<float> radius_;
    std::vector<float> yCenter_;
    std::vector<float> tolerance_;
    std::vector<float> toleranceLeft_;
    std::vector<float> knockbackSpeed_;
    std::vector<float> knockbackTimeLeft_;
    std::vector<Talvek::Vector3> knockbackDirection_;
    std::vector<Talvek::EntityHandle> ownEntity_;
    std::vector<Talvek::EntityHandle> shieldEntity_;
    std::vector<float> stunTime_;
    std::vector<int32_t> reactionCode_;
    std::vector<Talvek::FixedString> combatType_;
    std::vector<uint32_t> faction_;
    std::vector<float> invulnerability_;
    std::vector<HitFlash> hitFlash_;
    std::vector<int32_t> heat_;
    std::vector<float> lungeOffset_;
    std::vector<uint8_t> isLungeTarget_;
    std::vector<float> guardDivision_;
    std::vector<DelegateList> killListeners_;
    std::vector<DelegateList> hitListeners_;
    std::vector<float> sinkTime_;
    std::vector<float> sinkSpeed_;
    std::vector<float> deathTimer_;
    // Not part of the combatant's record: its entity's transform, kept when the component
    // starts so that the event walk reads positions without a lookup per combatant.
    std::vector<Talvek::TransformHandle> transform_;

    static const bool attributesRegistered_;
};

// A Combat component: the system and the component's stable index pointer. The accessors read
// and write one row and check nothing: callers test Exists first.
class CombatHandle {
public:
    using SystemType = CombatSystem;

    CombatHandle() = default;
    CombatHandle(CombatSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    CombatSystem* System() const { return system_; }
    unsigned* Component() const { return component_; }

    TALVEK_COLUMN_ACCESSORS(int32_t, VulnerabilityCode, vulnerabilityCode_)
    TALVEK_COLUMN_ACCESSORS(Talvek::FixedString, Vulnerability, vulnerability_)
    TALVEK_COLUMN_ACCESSORS(Talvek::FixedString, FxEntity, fxEntity_)
    TALVEK_COLUMN_ACCESSORS(int32_t, Hittable, hittable_)
    TALVEK_COLUMN_ACCESSORS(int32_t, HitThisFrame, hitThisFrame_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, TurnWhenFlinch, turnWhenFlinch_)
    TALVEK_COLUMN_ACCESSORS(float, MaxHealth, maxHealth_)
    TALVEK_COLUMN_ACCESSORS(float, Health, health_)
    TALVEK_COLUMN_ACCESSORS(float, Radius, radius_)
    TALVEK_COLUMN_ACCESSORS(float, YCenter, yCenter_)
    TALVEK_COLUMN_ACCESSORS(float, Tolerance, tolerance_)
    TALVEK_COLUMN_ACCESSORS(float, ToleranceLeft, toleranceLeft_)
    TALVEK_COLUMN_ACCESSORS(float, KnockbackSpeed, knockbackSpeed_)
    TALVEK_COLUMN_ACCESSORS(float, KnockbackTimeLeft, knockbackTimeLeft_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, KnockbackDirection, knockbackDirection_)
    TALVEK_COLUMN_ACCESSORS(Talvek::EntityHandle, OwnEntity, ownEntity_)
    TALVEK_COLUMN_ACCESSORS(Talvek::EntityHandle, ShieldEntity, shieldEntity_)
    TALVEK_COLUMN_ACCESSORS(float, StunTime, stunTime_)
    TALVEK_COLUMN_ACCESSORS(int32_t, ReactionCode, reactionCode_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, Faction, faction_)
    TALVEK_COLUMN_ACCESSORS(float, Invulnerability, invulnerability_)
    TALVEK_COLUMN_ACCESSORS(HitFlash, Flash, hitFlash_)
    TALVEK_COLUMN_ACCESSORS(int32_t, Heat, heat_)
    TALVEK_COLUMN_ACCESSORS(float, LungeOffset, lungeOffset_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, IsLungeTarget, isLungeTarget_)
    TALVEK_COLUMN_ACCESSORS(float, GuardDivision, guardDivision_)
    TALVEK_COLUMN_ACCESSORS(float, SinkTime, sinkTime_)
    TALVEK_COLUMN_ACCESSORS(float, SinkSpeed, sinkSpeed_)
    TALVEK_COLUMN_ACCESSORS(float, DeathTimer, deathTimer_)

    HitFlash& Flash() { return system_->hitFlash_[*component_]; }
    DelegateList& KillListeners() const { return system_->killListeners_[*component_]; }
    DelegateList& HitListeners() const { return system_->hitListeners_[*component_]; }

    // Stores the code and writes its letter as the first character of "Vulnerability"; a code
    // other than 0, 1, 2 leaves the text.
    void SetVulnerability(int32_t code);
    // Upper-cases the first character: V, I, E set the code (others leave it); then the text
    // as given (its first letter's case unchanged) becomes "Vulnerability".
    void SetVulnerabilityName(const Talvek::FixedString& text);

private:
    CombatSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
