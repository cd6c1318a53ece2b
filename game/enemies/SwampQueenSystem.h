// The entity system of component type "SwampQueen", the second boss: a queen standing in a
// pool whose water she raises and lowers, driven by a 19-state machine per component. Between
// volleys she idles facing the player; a volley is 1 to "Phase_AttackCount" attacks drawn from
// her phase's row of the attack table (leaper eggs, rock rain, toxic moths, spikes, and once
// "Phase_Time" has passed the water ball). Only when the player's lightning strikes the water
// ball does she sink and open the arena gates, and for a few seconds each hit on her Combat
// component is taken from the health of the current phase; after the last phase she stops and
// triggers the script of her "ScriptEntity", which calls "SwampQueenDeath".
// One queen per world: the state callbacks, the water-ball listener, the natives and the
// other swamp systems act on the first active component; the update walks all of them.
// A queen whose phase arrays are unusable (no "Phase_Time", more than three phases, a shorter
// array) is refused at awake and never runs; missing scene parts skip what needs them.
// Threads: the update (phase 2), the states, the listener and the natives on the update
// thread; the material's fade is written on the main thread through deferred calls; the hooks
// where the world runs them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/states/FiniteStateMachine.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/enemies/SwampSupport.h"
#include "game/framework/GameComponentTypes.h"
#include "game/level/SoundAreaEmitterSystem.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "script/squirrel.h"

namespace Talvek {
class ClipInstance;
}

namespace Quillmoor {

namespace SwampQueenState {
enum : int {
    Waiting = 0, Birth = 1, RiseWindUp = 2, RaiseWater = 3, Idle = 4, Choose = 5,
    Eggs = 6, RockRain = 7, Moths = 8, Spikes = 9, BallGrows = 10, BallReady = 11, Beam = 12,
    Sinking = 13, AttackDone = 14, BetweenAttacks = 15, Exposed = 16, Recovering = 17, Death = 18,
    Count = 19
};
}

class SwampQueenSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SwampQueen;
    static constexpr unsigned MAX_PHASES = 3;
    static constexpr unsigned ATTACK_SLOTS = 4;
    static constexpr float HURT_TIME = 0.6666667f;
    static constexpr const char* MATERIAL_PATH = "Materials/Monsters/Boss/SwampQueen.mat.bin";
    static constexpr unsigned FADE_CONSTANT = 2;
    static constexpr unsigned FADE_BUFFER = 1;
    // Attack states per phase, 0 for an empty slot.
    static constexpr int ATTACK_TABLE[MAX_PHASES][ATTACK_SLOTS] = {{6, 7, 0, 0}, {6, 7, 8, 0}, {6, 7, 8, 9}};

    static inline const float defaultZero_ = 0.0f;
    static inline const float defaultHurtTimer_ = HURT_TIME;
    static inline const uint32_t defaultFlag_ = 0;
    static inline const int32_t defaultCount_ = 0;
    static inline const Talvek::Vector3 defaultVector_{0, 0, 0};
    static inline const Talvek::FixedString defaultScriptEntity_{""};

    static EntitySystem* Create();
    ~SwampQueenSystem() override;

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the update in phase 2.
    bool PostInit() override;
    // Wires the queen to her scene and fills her machine's states, then asks for state 0.
    void AwakeComponent(unsigned* component) override;

    // Phase 2: every active queen's phase time, machine, damage, hurt and hit feedback.
    void Update(float dt);

    // "SwampQueenBirth"(): the first queen heads for state 1. Any argument: no effect.
    static SQInteger BirthNative(HSQUIRRELVM vm);
    // "SwampQueenDeath"(): the first queen runs again and heads for the death state.
    static SQInteger DeathNative(HSQUIRRELVM vm);

    // The animation values her tree and child 0's tree read through "State".
    int32_t AnimState() const { return animState_; }
    int32_t ChildAnimState() const { return childAnimState_; }
    // The fade last requested for her material (1 until her death fades it); written to the
    // material's shader constant on the main thread when the material is loaded.
    float Fade() const { return fade_; }
    // The respawn point a fallen player is sent to: the nearer of the two, (14, 1, 11) on a tie.
    static Talvek::Vector3 RespawnPointFor(const Talvek::Vector3& player);
    // Sets (closed) or clears the arena-gate walls of the loaded tile map, cells and sub-cells.
    static void SetArenaGates(bool closed);
    // The egg targets: indices of the locations farther than 0.2 from the player, nearest
    // first, at most count of them (ties in no set order). Reuses its scratch lists.
    static void ChooseEggTargets(const std::vector<Talvek::TransformHandle>& locations, const Talvek::Vector3& player,
                                 int count, std::vector<int32_t>& targets);

private:
    friend class SwampQueenHandle;

    // Index of the first active queen, or ListEnd.
    unsigned first_() const;
    bool checkPhases_(unsigned i);
    void wire_(unsigned i);
    void bindStates_(unsigned i);
    // Takes window damage from the phase health; leave is set when the queen is beaten.
    void damage_(unsigned i, bool& leave);
    void feedback_(unsigned i);
    void defeat_(unsigned i);
    void fadeTo_(unsigned i, float value);

    void turnToPlayer_(float dt, bool setAnimation);
    void turnToPlayerAt_(float dt, float degreesPerSecond);
    // The yaw step toward the player: false when she already faces the player within the
    // threshold (or there is no player); side is +1 or -1, facing the cosine.
    bool turnStep_(unsigned i, float threshold, float& side, float& facing) const;
    void setWaterY_(unsigned i, float y);
    void setQueenY_(unsigned i, float y);
    void setYaw_(unsigned i, float yaw);
    float yaw_(unsigned i) const;
    void setBallEnabled_(unsigned i, bool on);
    void setBeamEnabled_(unsigned i, bool on);
    void setBeamSound_(unsigned i, bool alive);
    void play_(unsigned i, const char* name);
    void drownLeapers_();
    void destroyLeapers_();
    bool leapersAlive_() const;

    // The states (Part of the machine's table; each acts on the first active queen).
    void enterWaiting_(void*);
    void enterBirth_(void*);
    void updateBirth_(Talvek::FiniteStateUpdateParameter p);
    void enterRiseWindUp_(void*);
    void updateRiseWindUp_(Talvek::FiniteStateUpdateParameter p);
    void enterRaiseWater_(void*);
    void updateRaiseWater_(Talvek::FiniteStateUpdateParameter p);
    void enterIdle_(void*);
    void updateIdle_(Talvek::FiniteStateUpdateParameter p);
    void updateChoose_(Talvek::FiniteStateUpdateParameter p);
    void enterEggs_(void*);
    void updateEggs_(Talvek::FiniteStateUpdateParameter p);
    void enterRockRain_(void*);
    void updateRockRain_(Talvek::FiniteStateUpdateParameter p);
    void enterMoths_(void*);
    void updateMoths_(Talvek::FiniteStateUpdateParameter p);
    void enterSpikes_(void*);
    void updateSpikes_(Talvek::FiniteStateUpdateParameter p);
    void enterBallGrows_(void*);
    void updateBallGrows_(Talvek::FiniteStateUpdateParameter p);
    void enterBallReady_(void*);
    void updateBallReady_(Talvek::FiniteStateUpdateParameter p);
    void enterBeam_(void*);
    void updateBeam_(Talvek::FiniteStateUpdateParameter p);
    void enterSinking_(void*);
    void updateSinking_(Talvek::FiniteStateUpdateParameter p);
    void updateAttackDone_(Talvek::FiniteStateUpdateParameter p);
    void updateBetweenAttacks_(Talvek::FiniteStateUpdateParameter p);
    void enterExposed_(void*);
    void updateExposed_(Talvek::FiniteStateUpdateParameter p);
    void enterRecovering_(void*);
    void updateRecovering_(Talvek::FiniteStateUpdateParameter p);
    void enterDeath_(void*);
    void updateDeath_(Talvek::FiniteStateUpdateParameter p);

    void summonEgg_(unsigned i, const Talvek::Vector3& target);
    bool beamHits_(unsigned i, Talvek::Vector3& centre) const;
    // The on-hit listener of the water ball's Combat component.
    static void onWaterBallHit_(void* object, void* event);

    int32_t animState_ = 0;
    int32_t childAnimState_ = 0;
    float fade_ = 1.0f;
    Swamp::GapLog gaps_;

    std::vector<CombatHandle> combat_;
    std::vector<KinematicBodyHandle> body_;
    std::vector<Talvek::FiniteStateMachine> stateMachine_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::TransformHandle> waterControl_;
    std::vector<std::vector<Talvek::TransformHandle>> eggLocations_;
    std::vector<Talvek::TransformHandle> waterBallRig_;
    std::vector<Talvek::ParticleSystemHandle> waterBall_;
    std::vector<Talvek::ParticleSystemHandle> beam_;
    std::vector<Talvek::MaterialCache::Handle> material_;
    std::vector<Talvek::ParticleSystemHandle> deathParticles_;
    std::vector<Talvek::ClipInstance*> raiseWaterClip_;
    std::vector<Talvek::ClipInstance*> waterBallClip_;
    std::vector<uint32_t> clipsBound_;
    std::vector<float> stateTimer_;
    std::vector<int32_t> attacksLeft_;
    std::vector<int32_t> eggsLeft_;
    std::vector<std::vector<int32_t>> eggTargets_;
    std::vector<float> rockTimer_;
    std::vector<float> mothTimer_;
    std::vector<float> spikeTimer_;
    std::vector<uint32_t> ballStrikable_;
    std::vector<uint32_t> ballStruck_;
    std::vector<float> sinkStartYaw_;
    std::vector<float> sinkTargetYaw_;
    std::vector<uint32_t> vulnerable_;
    std::vector<uint32_t> hurt_;
    std::vector<float> hurtTimer_;
    std::vector<float> phaseTime_;
    std::vector<float> phaseHealth_;
    std::vector<uint32_t> defeated_;
    std::vector<uint32_t> dying_;
    std::vector<Talvek::Vector3> waterBallRest_;
    std::vector<Talvek::SoundEmitterHandle> soundEmitter_;
    std::vector<SoundAreaEmitterHandle> beamSound_;
    std::vector<SoundAreaEmitterHandle> waterSound_;
    std::vector<CameraShakeHandle> cameraShake_;
    std::vector<uint32_t> phase_;
    std::vector<uint32_t> refused_;   // unusable phase arrays: the queen never runs
    std::vector<std::vector<float>> phaseIdle_;
    std::vector<std::vector<float>> phaseSubIdle_;
    std::vector<std::vector<uint32_t>> phaseAttackCount_;
    std::vector<std::vector<float>> phaseTimeLimit_;
    std::vector<std::vector<float>> phaseHP_;
    std::vector<Talvek::FixedString> scriptEntity_;

    static const bool attributesRegistered_;
};

// A "SwampQueen" component: the system and the component's stable index pointer. Reads for
// the tests and the other swamp systems; writes only where those need them.
class SwampQueenHandle {
public:
    using SystemType = SwampQueenSystem;

    SwampQueenHandle() = default;
    SwampQueenHandle(SwampQueenSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    SwampQueenSystem* System() const { return system_; }
    unsigned Index() const { return *component_; }

    int State() const { return system_->stateMachine_[*component_].CurrentState(); }
    int PendingState() const { return system_->stateMachine_[*component_].PendingState(); }
    Talvek::FiniteStateMachine& Machine() const { return system_->stateMachine_[*component_]; }
    TALVEK_COLUMN_ACCESSORS(float, StateTimer, stateTimer_)
    int32_t AttacksLeft() const { return system_->attacksLeft_[*component_]; }
    int32_t EggsLeft() const { return system_->eggsLeft_[*component_]; }
    const std::vector<int32_t>& EggTargets() const { return system_->eggTargets_[*component_]; }
    bool BallStrikable() const { return system_->ballStrikable_[*component_] != 0; }
    bool Vulnerable() const { return system_->vulnerable_[*component_] != 0; }
    bool Hurt() const { return system_->hurt_[*component_] != 0; }
    TALVEK_COLUMN_ACCESSORS(float, PhaseTime, phaseTime_)
    float PhaseHealth() const { return system_->phaseHealth_[*component_]; }
    unsigned Phase() const { return system_->phase_[*component_]; }
    bool Defeated() const { return system_->defeated_[*component_] != 0; }
    bool Dying() const { return system_->dying_[*component_] != 0; }
    bool Refused() const { return system_->refused_[*component_] != 0; }
    float RockTimer() const { return system_->rockTimer_[*component_]; }
    const SoundAreaEmitterHandle& BeamSound() const { return system_->beamSound_[*component_]; }
    const Talvek::TransformHandle& Transform() const { return system_->transform_[*component_]; }

private:
    SwampQueenSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
