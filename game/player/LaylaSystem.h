// The entity system of component type "Layla", the player character: on the entity named
// "Player" it turns the keyboard and mouse into running relative to the camera, rolling,
// attacking and slow time, runs the player's seventeen-state machine, sets the body's
// velocity and the model's yaw, keeps health, hurt, death and respawn, and pulls the camera
// entity onto the player with a critically damped spring. Attributes are columns; the
// run-time fields of each component live in a PlayerRecord the system owns.
// Threads: the updates (phases 2 and 3) and the handle on the update thread; InitComponent
// and DeinitComponent where the world adds and removes components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/player/PlayerStateContext.h"

namespace Quillmoor {

class LaylaSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Layla;

    static inline const float defaultMoveSpeed_ = 10.0f;
    static inline const float defaultRollSpeedMultiplier_ = 1.1f;
    static inline const unsigned defaultSpellBitmask_ = 0;
    static inline const float defaultInitialRunDuration_ = 0.0f;
    static inline const Talvek::Vector3 defaultInitialVelocity_{1.0f, 0.0f, 0.0f};
    static inline const float defaultBaseMana_ = 150.0f;
    static inline const float defaultBaseHP_ = 100.0f;
    static inline const float defaultMana_ = 100.0f;
    static inline const float defaultManaAbsorbRate_ = 1.0f;
    static inline const float defaultManaComboAbsorbRate_ = 0.05f;
    static inline const float defaultManaTimeDrainRate_ = 0.05f;
    static inline const float defaultManaInkDrainRate_ = 0.5f;
    static inline const float defaultSlashCost_ = 5.0f;
    static inline const float defaultLightningCost_ = 20.0f;
    static inline const float defaultEntangleCost_ = 30.0f;
    static inline const unsigned defaultCameraEntity_ = 0xFFFFFFFFu;
    static inline const unsigned defaultInitialState_ = 0;
    static inline const uint8_t defaultHasStaff_ = 1;

    static constexpr float RollDuration = 31.0f / 80.0f;
    static constexpr float RollSlowdownStart = 19.0f / 80.0f;
    static constexpr float WakeUpDuration = 7.56f;
    static constexpr float IdlePoseDuration = 3.766f;

    static EntitySystem* Create();
    ~LaylaSystem() override;

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    bool PostInit() override;
    // Links the component to its entity's transform, body, jumpable, sound emitter and
    // animation tree, the camera entity and the main camera, and builds its state machine.
    void InitComponent(unsigned* component) override;
    // Frees the state machine and the record.
    void DeinitComponent(unsigned* component) override;
    // Frees the records of components destroyed without their hook, then empties the system.
    void Deinit() override;

    // The developer switches (Ctrl+G invulnerable, Ctrl+K free mana), process-wide.
    static bool Invulnerable();
    static void Invulnerable(bool on);
    static bool FreeMana();
    static void FreeMana(bool on);

    // The player update, phase 2 (dt already scaled by the time multiplier).
    void Update(float dt);
    // The late update, phase 3.
    void LateUpdate(float dt);

    // Casts what a recognised stroke of that gesture kind asks for and pays its price: 0 slash,
    // 1 lightning (struck 0.1 s later), 2 entangle, 4 teleport (free); other kinds cast nothing,
    // nor does an empty stroke. A cast from idle shows the cast (or teleports).
    void CastSpell(const std::vector<Talvek::Vector2>& stroke, unsigned i, unsigned kind);

    // The run-time record of an initialised component index.
    PlayerRecord& Record(unsigned i) { return *record_[i]; }
    // Whether the component at that index has been initialised (has its record).
    bool HasRecord(unsigned i) const { return record_[i] != nullptr; }
    // Plays the named sound on the component's emitter at its own volume (nothing without one).
    void Play(unsigned i, const std::string& name);
    // Plays prefix + r, r drawn in [low, high).
    void PlayVariant(unsigned i, const char* prefix, int low, int high);

private:
    friend class LaylaHandle;
    friend struct PlayerStateContext;
    friend struct PlayerStates;

    void updateComponent_(float dt, unsigned i);
    void followCamera_(float dt, unsigned i);
    void pitCheck_(unsigned i);
    void handleInput_(float dt, unsigned i);
    void developerKeys_(unsigned i);
    void slowTimeDrain_(unsigned i);
    void cameraAxes_(unsigned i);
    void updateHealth_(float dt, unsigned i);
    void move_(unsigned i);
    // mana -= stroke ink + extra, never below 0.
    void drainMana_(unsigned i, float extra);
    // Lands the lightning strikes whose delay has run out.
    void pendingStrikes_(float dt, unsigned i);
    // May the player draw gestures now.
    void gesturePermission_(unsigned i);
    CombatSystem* combatSystem_() const;
    void startSlowTime_(unsigned i);
    // The recogniser judges the kinds of "SpellBitmask" only.
    void enableKinds_(unsigned i);
    void endSlowTime_(unsigned i);
    void lateComponent_(float dt, unsigned i);

    // Health lives on the entity's own record until a combatant carries it.
    float health_(unsigned i) const;
    void health_(unsigned i, float value);
    float maxHealth_(unsigned i) const;
    void maxHealth_(unsigned i, float value);

    std::vector<float> moveSpeed_;
    std::vector<float> rollSpeedMultiplier_;
    std::vector<unsigned> spellBitmask_;
    std::vector<float> initialRunDuration_;
    std::vector<Talvek::Vector3> initialVelocity_;
    std::vector<float> baseMana_;
    std::vector<float> baseHP_;
    std::vector<float> maxMana_;
    std::vector<float> manaAbsorbRate_;
    std::vector<float> manaComboAbsorbRate_;
    std::vector<float> manaTimeDrainRate_;
    std::vector<float> manaInkDrainRate_;
    std::vector<float> slashCost_;
    std::vector<float> lightningCost_;
    std::vector<float> entangleCost_;
    std::vector<unsigned> cameraEntity_;
    std::vector<unsigned> initialState_;
    std::vector<uint8_t> hasStaff_;
    std::vector<PlayerRecord*> record_;
    // Records of removed components: the entity's anim tree may still read its getter fields
    // from them until the world ends, so they are freed with the system, not at removal.
    std::vector<std::unique_ptr<PlayerRecord>> retiredRecords_;

    static const bool attributesRegistered_;
};

// A "Layla" component: the system and the component's stable index pointer.
class LaylaHandle {
public:
    using SystemType = LaylaSystem;

    LaylaHandle() = default;
    LaylaHandle(LaylaSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // The state machine's current state, or -1 before its first update.
    int State() const;
    // Asks the machine for a state at the end of its next update.
    void ChangeState(int state);
    PlayerRecord& Record() const { return system_->Record(*component_); }
    LaylaSystem* System() const { return system_; }
    PlayerStateContext& Context() const { return Record().context; }

    float Health() const { return system_->health_(*component_); }
    void Health(float value) { system_->health_(*component_, value); }
    float MaxHealth() const { return system_->maxHealth_(*component_); }
    float Mana() const { return Record().mana; }
    void Mana(float value) { Record().mana = value; }
    // "Mana": the most mana she can hold.
    TALVEK_COLUMN_ACCESSORS(float, MaxMana, maxMana_)
    // "BaseMana" and "BaseHP": the maxima the heads-up bar's full lengths stand for.
    float BaseMana() const { return system_->baseMana_[*component_]; }
    float BaseHP() const { return system_->baseHP_[*component_]; }
    unsigned SpellBitmask() const { return system_->spellBitmask_[*component_]; }
    // Sets "SpellBitmask" and the gesture recogniser's enabled kinds with it.
    void SpellBitmask(unsigned mask);
    float MoveSpeed() const { return system_->moveSpeed_[*component_]; }
    bool HasStaff() const { return system_->hasStaff_[*component_] != 0; }
    void HasStaff(bool has) { system_->hasStaff_[*component_] = has ? 1 : 0; }
    TALVEK_COLUMN_ACCESSORS(float, InitialRunDuration, initialRunDuration_)
    const Talvek::Vector3& InitialVelocity() const { return system_->initialVelocity_[*component_]; }

    // Lights the staff's glow (0 idle, 1 light, 2 heavy) and holds it for 3 s.
    void GlowStaff(int glow);
    // Turns toward the direction over the turn duration; it becomes the lunge direction.
    void FaceDirection(const Talvek::Vector3& direction);
    // Turns toward the ground point under the mouse (the main camera's ray meeting the level of
    // her feet); it becomes the move input and the lunge direction. Nothing changes when the
    // ray runs parallel to that level or there is no main camera.
    void FaceMouse();
    // Reads W, S, A and D into the move input and aims the turn at it; false when none is
    // held, or when opposite keys cancel out.
    bool ReadMoveKeys();
    // Holds the current yaw; the move input becomes the facing in camera terms.
    void KeepFacing();
    // "SpellBitmask" with the bits set, or cleared.
    void UnlockSpells(unsigned bits);
    void LockSpells(unsigned bits);
    // A scripted animation (types 0 to 6), entered at once as state 15.
    void SetAnimState(int type, int value);
    // A straight scripted walk (run false) or run to the target, entered at once as state 14.
    void MoveTo(const Talvek::Vector3& target, bool run);
    // Faces the yaw in degrees at once.
    void SetYaw(float degrees);
    // Mana for a mana-giving hit, more the longer her combo (up to 25 hits), up to "Mana".
    void GainComboMana();
    // Thrown out by a hazard: death, then back at position with 10 health less, or the end
    // of the game when 10 or less are left.
    void FallToRespawn(const Talvek::Vector3& position);
    // Back at the respawn position with the respawn health.
    void Respawn();
    // A bigger health ceiling, filled; the heads-up bar's health length follows it over "BaseHP".
    void AddMaxHealth(float amount);

private:
    LaylaSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
