// The entity system of the first boss, the guardian (component type "Boss1"). The boss sleeps
// (dormant) until a level script calls "AwakeGuardian"; then its numbered state machine runs one
// state function a frame from a table shared by all components (Boss1States), and a state the
// function writes is the machine's from the end of that update on; the state time restarts at
// the first update in a new state. The boss walks to the player, smashes, sweeps,
// stomps a wave of spikes out of the ground, throws boulders and roars up javelin saplings.
// Every frame, whatever the state, the update flashes and groans when the boss is hit, raises
// the spikes of a running wave, latches an entangle on the legs, prunes its summons and sends
// the boss to its death once its health is gone. Its head (Boss1HeadSystem) forwards the damage
// it takes; boulders (BoulderSystem) ride its hand and fly on their own.
// A boss without the parts its states work with (Steering, Combat, StatusEffect, Transform,
// KinematicBody, an "ArmEntangle" child with StatusEffect and Combat, and a "Player" with a
// Transform) is refused when it starts: logged once, and never updated.
// Each component's machine, and the object of its delegates and of its anim tree's getter "State",
// is the component's cell (CellColumn), which goes with the component.
// Handles kept to other entities are used only while those entities live.
// Update thread only; nothing here locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/states/FiniteStateMachine.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/movement/SteeringSystem.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/ui/UIOverlayInteractIconSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class Boss1Handle;
class CombatEventBase;

// The tuning attributes in registration order (their indices and packed offsets follow it):
// X(type, accessor, column, default, key). The two hint names follow them.
#define QUILLMOOR_BOSS1_TUNINGS(X)                                                    \
    X(float, Speed, speed_, 0.7f, "Boss Speed")                                       \
    X(float, TurnRate, turnRate_, 50.0f, "Boss Turn Rate")                            \
    X(float, LockonAngle, lockonAngle_, 2.5f, "Boss lockon angle")                    \
    X(float, MeleeDist, meleeDist_, 2.0f, "Boss Melee Dist")                          \
    X(float, SmashAniTime, smashAniTime_, 1.0f, "Boss Smash Ani Time")                \
    X(float, SmashAtkTime, smashAtkTime_, 0.9f, "Boss Smash Atk Time")                \
    X(float, SmashAtkDmg, smashAtkDmg_, 1.0f, "Boss Smash Atk Dmg")                   \
    X(float, SmashOffset, smashOffset_, 1.0f, "Boss Smash Offset")                    \
    X(float, SmashRadius, smashRadius_, 1.0f, "Boss Smash Radius")                    \
    X(float, SmashVul, smashVul_, 0.8f, "Boss Smash Vul")                             \
    X(float, SmashVulEnd, smashVulEnd_, 0.2f, "Boss Smash Vul End")                   \
    X(float, SmashWait, smashWait_, 2.0f, "Boss Smash Wait")                          \
    X(float, SmashRecovTime, smashRecovTime_, 0.5f, "Boss Smash Recov Time")          \
    X(float, EntangleStunTime, entangleStunTime_, 8.0f, "Boss Entangle Stun Time")    \
    X(float, BreakAniTime, breakAniTime_, 1.3333f, "Boss Break Ani Time")             \
    X(float, LegBreakAniTime, legBreakAniTime_, 1.3333f, "Boss Leg Break Ani Time")   \
    X(float, EntangleBuff, entangleBuff_, 1.1f, "Boss Entangle Buff")                 \
    X(float, EntangleSync, entangleSync_, 0.3f, "Boss Entangle Sync")                 \
    X(float, HeavyProb, heavyProb_, 0.3f, "Boss Heavy Prob")                          \
    X(float, HeavyAniTime, heavyAniTime_, 1.4333f, "Boss Heavy Ani Time")             \
    X(float, HeavyAniOffsetTime, heavyAniOffsetTime_, 0.1f, "Boss Heavy Ani Offset Time") \
    X(float, HeavyAtkTime, heavyAtkTime_, 0.6f, "Boss Heavy Atk Time")                \
    X(float, HeavyAtkDmg, heavyAtkDmg_, 1.0f, "Boss Heavy Atk Dmg")                   \
    X(float, HeavyAngleOffset, heavyAngleOffset_, 45.0f, "Boss Heavy Angle Offset")   \
    X(float, HeavyAngle, heavyAngle_, 90.0f, "Boss Heavy Angle")                      \
    X(float, HeavyRange, heavyRange_, 2.0f, "Boss Heavy Range")                       \
    X(float, StompProb, stompProb_, 0.2f, "Boss Stomp Prob")                          \
    X(float, StompAniTime, stompAniTime_, 0.955555f, "Boss Stomp Ani Time")           \
    X(float, StompAtkTime, stompAtkTime_, 0.475f, "Boss Stomp Atk Time")              \
    X(float, StompDmg, stompDmg_, 1.0f, "Boss Stomp Dmg")                             \
    X(float, StompAtkOffset, stompAtkOffset_, 1.0f, "Boss Stomp Atk Offset")          \
    X(float, StompRadius, stompRadius_, 0.4f, "Boss Stomp Radius")                    \
    X(float, ThrowInterval, throwInterval_, 1.5f, "Boss Throw Interval")              \
    X(float, ThrowProb, throwProb_, 0.0f, "Boss Throw Prob")                          \
    X(float, ThrowDist, throwDist_, 10.0f, "Boss Throw Dist")                         \
    X(float, ThrowSpawnTime, throwSpawnTime_, 0.3f, "Boss Throw Spawn Time")          \
    X(float, ThrowPickupTime, throwPickupTime_, 1.366667f, "Boss Throw Pickup Time")  \
    X(float, ThrowHoldTime, throwHoldTime_, 0.5f, "Boss Throw Hold Time")             \
    X(float, ThrowAniTime, throwAniTime_, 1.5666667f, "Boss Throw ani Time")          \
    X(float, ThrownTime, thrownTime_, 1.0f, "Boss Thrown Time")                       \
    X(float, FlinchTime, flinchTime_, 1.0f, "Boss Flinch Time")                       \
    X(float, ThrowDmg, throwDmg_, 1.0f, "Boss Throw Dmg")                             \
    X(float, RoarSpawnTime, roarSpawnTime_, 0.5f, "Boss Roar Spawn Time")             \
    X(int32_t, SpawnMaxHeat, spawnMaxHeat_, 20, "Boss Spawn Max Heat")                \
    X(float, RoarProb, roarProb_, 0.0f, "Boss Roar Prob")                             \
    X(float, RoarTime, roarTime_, 3.0f, "Boss Roar Time")                             \
    X(float, BattleStanceTime, battleStanceTime_, 0.1f, "Boss BattleStance Time")     \
    X(float, PostAttackTime, postAttackTime_, 0.1f, "Boss Post Attack Time")          \
    X(float, FlinchRed, flinchRed_, 0.5f, "Boss Flinch Red Color")                    \
    X(float, FlinchGreen, flinchGreen_, 0.5f, "Boss Flinch Green Color")              \
    X(float, FlinchBlue, flinchBlue_, 0.5f, "Boss Flinch Blue Color")                 \
    X(float, FlinchColorDur, flinchColorDur_, 0.1f, "Boss Flinch Color Dur")          \
    X(float, FlinchAnimDur, flinchAnimDur_, 0.7f, "Boss Flinch Anim Dur")             \
    X(float, AwakenTime, awakenTime_, 1.0f, "Boss Awaken Time")                       \
    X(uint8_t, WaveLength, waveLength_, 6, "Boss Wave Count")                         \
    X(float, WaveTime, waveTime_, 0.2f, "Boss Wave Time")                             \
    X(float, WaveDist, waveDist_, 0.5f, "Boss Wave Dist")                             \
    X(float, WaveStartTime, waveStartTime_, 0.15f, "Boss Wave Start Time")            \
    X(float, WaveWaitTime, waveWaitTime_, 0.5f, "Boss Wave Wait Time")                \
    X(float, WaveEndTime, waveEndTime_, 0.7f, "Boss Wave End Time")                   \
    X(float, WaveHeight, waveHeight_, 1.0f, "Boss Wave Height")                       \
    X(float, WaveRadius, waveRadius_, 0.7f, "Boss Wave Radius")                       \
    X(float, WaveDmg, waveDmg_, 1.0f, "Boss Wave Dmg")                                \
    X(float, WaveRotationZ, waveRotationZ_, 60.0f, "Boss Wave Random Rotation Z")     \
    X(float, WaveRotationX, waveRotationX_, 40.0f, "Boss Wave Random Rotation X")     \
    X(float, WaveSizeMin, waveSizeMin_, 0.05f, "Boss Wave Random Size min")           \
    X(float, WaveSizeMax, waveSizeMax_, 0.07f, "Boss Wave Random Size max")           \
    X(float, WaveHeightFactor, waveHeightFactor_, 1.5f, "Boss Wave height factor")    \
    X(float, TurnTolerance, turnTolerance_, 50.0f, "Boss Turn Tolerance")             \
    X(float, FallingVulTime, fallingVulTime_, 0.1f, "Boss Falling Vul Time")          \
    X(float, FallingTime, fallingTime_, 0.2f, "Boss Falling Time")                    \
    X(float, FloundingTime, floundingTime_, 0.2f, "Boss Flounding Time")              \
    X(float, RecoveryTime, recoveryTime_, 0.2f, "Boss Recovery Time")                 \
    X(float, LegWaitTime, legWaitTime_, 0.833f, "Boss Leg Wait Time")

// The state numbers of the boss's state table.
namespace Boss1State {
enum : int32_t {
    Decide = 0, Approach = 1, Turn = 2, HeavyWindUp = 3, HeavyBlow = 4, SmashWindUp = 5, Smash = 6,
    ArmDown = 7, ArmLift = 8, ArmEntangled = 9, ArmBreakFree = 10, LegsEntangled = 11, ThrowStart = 12,
    PickUp = 13, Hold = 14, Throw = 15, RoarStart = 16, Roar = 17, StompWindUp = 18, Stomp = 19,
    PostAttack = 20, BattleStance = 21, Flinch = 22, Dormant = 23, Awaken = 24, Fall = 25,
    Flounder = 26, Recover = 27, PhaseOne = 28, PhaseTwo = 29, Dead = 30, Count = 31
};
}

class Boss1System : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Boss1;
    static constexpr unsigned SPAWN_POINTS = 8;
    static constexpr float ENEMY_DAMAGE_FACTOR = 20.0f;
    static constexpr float SUMMON_DEATH_DAMAGE = 1000.0f;
    static constexpr float PROBE_FROM = -65536.0f;
    static constexpr float LEG_ROOTS_DURATION = 60.0f;
    static constexpr const char* GETTER_STATE = "State";

    // A state function: (state time, state, boss); it moves the boss by writing the state.
    using StateFunction = void (*)(float* stateTime, int32_t* state, Boss1Handle boss);

#define QUILLMOOR_BOSS1_DEFAULT(Type, Accessor, column, value, key) \
    static inline const Type Accessor##Default_ = value;
    QUILLMOOR_BOSS1_TUNINGS(QUILLMOOR_BOSS1_DEFAULT)
#undef QUILLMOOR_BOSS1_DEFAULT
    static inline const Talvek::FixedString defaultEntangleHint_{};
    static inline const Talvek::FixedString defaultSlashHint_{};
    static inline const float defaultZero_ = 0.0f;
    static inline const int32_t defaultDormant_ = 23;
    static inline const int32_t defaultAnimation_ = 18;
    static inline const int32_t defaultPhase_ = 0;
    static inline const uint8_t defaultFlag_ = 0;
    static inline const uint8_t defaultWaveCount_ = 6;
    static inline const Talvek::Vector3 defaultVector_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Finds the boss's parts, the player, the spawn points and the hints, makes the four
    // hidden roots and binds the getter "State"; refuses (logged) a boss that lacks a part.
    void InitComponent(unsigned* component) override;
    // Unbinds the getter from a tree still standing and empties the getter context.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: the state function and the reactions of every started boss.
    void Update(float dt);

    // The boss of a component index.
    Boss1Handle Handle(unsigned index);
    // The shared state table (filled by every InitComponent).
    static const StateFunction* StateTable() { return stateTable_; }

    // "AwakeGuardian"(id): state 24 and animation 17 on the boss of that entity; nothing with
    // another number of arguments or without a boss there.
    static SQInteger AwakeNative(HSQUIRRELVM vm);

private:
    friend class Boss1Handle;

    // The row's required parts: the name of the first one missing, or null when all are there.
    const char* missingPart_(unsigned i) const;
    // Creates one roots entity from an instance of the concept, hidden.
    Talvek::EntityHandle makeRoots_(unsigned i, const char* conceptName, bool mirrored, float duration);
    void findHints_(unsigned i);
    void bindCell_(unsigned i);
    void unbindGetter_(unsigned i);
    void react_(unsigned i);
    void raiseSpikes_(unsigned i, float dt);
    void catchEntangle_(unsigned i);
    void pruneSummons_(unsigned i);
    static void stateGetter_(void* object, unsigned* out);

    // A component's machine and what its delegates and the getter hold (no system until the
    // component starts). A fresh machine is dormant.
    struct Cell {
        Cell() { machine.CurrentStateDirect(Boss1State::Dormant); }

        Boss1System* system = nullptr;
        unsigned* component = nullptr;
        Talvek::FiniteStateMachine machine{Talvek::FiniteStateMachine::NONE, Boss1State::Count};
    };

    // Every state's update: the table's function of the current state, its written state asked
    // of the machine.
    static void runState_(void* object, Talvek::FiniteStateUpdateParameter p);

    static StateFunction stateTable_[Boss1State::Count];

    // The frame and the links (declared first).
    std::vector<float> stateTime_;
    std::vector<int32_t> lastState_;
    std::vector<int32_t> animState_;
    std::vector<int32_t> nextState_;
    std::vector<uint8_t> attackDone_;
    std::vector<uint8_t> moving_;
    std::vector<uint8_t> boulderMade_;
    std::vector<Boss1Handle> self_;
    std::vector<SteeringHandle> steering_;
    std::vector<StatusEffectHandle> status_;
    std::vector<StatusEffectHandle> armStatus_;
    std::vector<CombatHandle> combat_;
    std::vector<CombatHandle> armCombat_;
    std::vector<Talvek::TransformHandle> player_;
    std::vector<Talvek::TransformHandle> transform_;
    Talvek::CellColumn<Cell> cell_;
    std::vector<int32_t> phase_;
    std::vector<float> rollTimer_;
    std::vector<float> headHitTimer_;
    std::vector<float> frameTime_;
    std::vector<Talvek::EntityHandle> armRootsA_;
    std::vector<Talvek::EntityHandle> armRootsB_;
    std::vector<Talvek::EntityHandle> legRootsA_;
    std::vector<Talvek::EntityHandle> legRootsB_;
    std::vector<uint8_t> legsLatched_;
    std::vector<UIOverlayInteractIconHandle> slashHint_;
    std::vector<UIOverlayInteractIconHandle> entangleHint_;
    std::vector<Talvek::FixedString> slashHintName_;
    std::vector<Talvek::FixedString> entangleHintName_;
    std::vector<std::vector<Talvek::TransformHandle>> spawnPoints_;
    std::vector<std::vector<Talvek::EntityHandle>> summons_;
    std::vector<uint8_t> roarDone_;
    std::vector<uint8_t> turnTargetFixed_;
    std::vector<Talvek::Vector3> turnTarget_;
    std::vector<Talvek::Vector3> waveOrigin_;
    std::vector<Talvek::Vector3> waveDirection_;
    std::vector<uint8_t> waveCount_;
    std::vector<float> waveTimer_;
    std::vector<Talvek::EntityHandle> head_;
    // Not in the boss's record: its entity, its body, and whether it started (1) or was refused.
    std::vector<Talvek::EntityHandle> entity_;
    std::vector<KinematicBodyHandle> body_;
    std::vector<uint8_t> started_;

#define QUILLMOOR_BOSS1_COLUMN(Type, Accessor, column, value, key) std::vector<Type> column;
    QUILLMOOR_BOSS1_TUNINGS(QUILLMOOR_BOSS1_COLUMN)
#undef QUILLMOOR_BOSS1_COLUMN

    // The sapling concept's editor, bound afresh for every summon.
    Talvek::ConceptModifier saplingModifier_;

    static const bool attributesRegistered_;
    static const bool hintNamesRegistered_;
};

// A Boss1 component: the system and the component's stable index pointer. The state functions,
// the head and the boulders reach the boss's current row through it. The value accessors check
// nothing: callers test Exists first.
class Boss1Handle {
public:
    using SystemType = Boss1System;

    Boss1Handle() = default;
    Boss1Handle(Boss1System* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    Boss1System* System() const { return system_; }
    unsigned* Component() const { return component_; }

    // The state the boss's machine is in.
    int32_t State() const;
    // Puts the machine in another state at once (its state time restarts at the next update).
    void State(int32_t state) const;
    TALVEK_COLUMN_ACCESSORS(float, StateTime, stateTime_)
    TALVEK_COLUMN_ACCESSORS(int32_t, LastState, lastState_)
    TALVEK_COLUMN_ACCESSORS(int32_t, AnimState, animState_)
    TALVEK_COLUMN_ACCESSORS(int32_t, NextState, nextState_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, AttackDone, attackDone_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, Moving, moving_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, BoulderMade, boulderMade_)
    TALVEK_COLUMN_ACCESSORS(int32_t, Phase, phase_)
    TALVEK_COLUMN_ACCESSORS(float, RollTimer, rollTimer_)
    TALVEK_COLUMN_ACCESSORS(float, HeadHitTimer, headHitTimer_)
    TALVEK_COLUMN_ACCESSORS(float, FrameTime, frameTime_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, LegsLatched, legsLatched_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, RoarDone, roarDone_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, TurnTargetFixed, turnTargetFixed_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, TurnTarget, turnTarget_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, WaveOrigin, waveOrigin_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, WaveDirection, waveDirection_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, WaveCount, waveCount_)
    TALVEK_COLUMN_ACCESSORS(float, WaveTimer, waveTimer_)
    TALVEK_COLUMN_ACCESSORS(Talvek::EntityHandle, Head, head_)
    TALVEK_COLUMN_ACCESSORS(Talvek::FixedString, SlashHintName, slashHintName_)
    TALVEK_COLUMN_ACCESSORS(Talvek::FixedString, EntangleHintName, entangleHintName_)
#define QUILLMOOR_BOSS1_TUNING(Type, Accessor, column, value, key) TALVEK_COLUMN_ACCESSORS(Type, Accessor, column)
    QUILLMOOR_BOSS1_TUNINGS(QUILLMOOR_BOSS1_TUNING)
#undef QUILLMOOR_BOSS1_TUNING

    const SteeringHandle& Steering() const { return system_->steering_[*component_]; }
    const StatusEffectHandle& Status() const { return system_->status_[*component_]; }
    const StatusEffectHandle& ArmStatus() const { return system_->armStatus_[*component_]; }
    const CombatHandle& Combat() const { return system_->combat_[*component_]; }
    const CombatHandle& ArmCombat() const { return system_->armCombat_[*component_]; }
    const Talvek::TransformHandle& Player() const { return system_->player_[*component_]; }
    const Talvek::TransformHandle& Transform() const { return system_->transform_[*component_]; }
    const Talvek::EntityHandle& Entity() const { return system_->entity_[*component_]; }
    const Talvek::EntityHandle& ArmRootsA() const { return system_->armRootsA_[*component_]; }
    const Talvek::EntityHandle& ArmRootsB() const { return system_->armRootsB_[*component_]; }
    const Talvek::EntityHandle& LegRootsA() const { return system_->legRootsA_[*component_]; }
    const Talvek::EntityHandle& LegRootsB() const { return system_->legRootsB_[*component_]; }
    const UIOverlayInteractIconHandle& SlashHint() const { return system_->slashHint_[*component_]; }
    const UIOverlayInteractIconHandle& EntangleHint() const { return system_->entangleHint_[*component_]; }
    const std::vector<Talvek::TransformHandle>& SpawnPoints() const { return system_->spawnPoints_[*component_]; }
    const std::vector<Talvek::EntityHandle>& Summons() const { return system_->summons_[*component_]; }
    // The boss started with all its parts (a refused boss is never updated).
    bool Started() const { return system_->started_[*component_] != 0; }

    // Steers to the player's world (x, z); moving := 1.
    void MoveToPlayer() const;
    // Stops the steering; moving := 0.
    void StopMoving() const;
    // The entangled bit is set on the boss's or the arm's status.
    bool IsEntangled() const;
    // The whole status-flag word of boss and arm := 0.
    void ClearEntangled() const;
    // The arm's reaction code := 0, its vulnerability "I" (on) or "E" (off).
    void SetArmTargetable(bool on) const;
    // Fires the event at the player's side (its mask as built), then at 20 times the damage at
    // the enemies. Without a combat system nothing happens.
    void FireAtPlayerAndEnemies(CombatEventBase& event) const;
    // Places the arm roots on the boss and restarts them (roots no longer live are skipped).
    void RestartArmRoots() const;
    void ReleaseArmRoots() const;
    void RestartLegRoots() const;
    void ReleaseLegRoots() const;
    // Stun timer := "Boss Entangle Stun Time" on boss and arm, entangled bit off, stun bit on.
    void ApplyStun() const;
    // The yaw in degrees toward the turn target (following the player unless the target is
    // fixed), measured as the boss's own rotation is: 0 faces -z, 90 faces +x.
    float TargetYaw() const;
    // Refreshes the turn target as TargetYaw does and starts the steering's turn toward it.
    void TurnToTarget() const;
    // Starts a spike wave at the point along the boss's facing, unless one is running.
    void StartWave(const Talvek::Vector3& point) const;
    // Queues a "Boulder" with the boss's id, throw time and damage.
    void ThrowBoulder() const;
    // Summons a "JavelinSapling" at spawn point i (nothing at a missing point).
    void SummonSapling(unsigned i) const;
    // The summed "Heat" of the summons still alive that have a Combat component.
    int32_t SummonHeat() const;
    // Switches the hints that were found.
    void SetHints(bool entangle, bool slash) const;
    // Opens or closes the head to attacks, when the boss has a live head.
    void SetHeadVulnerable(bool on) const;
    // The world matrix of the boss's first child (its hand); false when it has none with a
    // transform.
    bool HoldMatrix(Talvek::Matrix& out) const;
    // State 30, hints off, the script's "main" again, summons struck down; once.
    void Die() const;

private:
    Boss1System* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
