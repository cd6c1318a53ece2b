// The entity system of component type 13: each component plays one ambient sound (wind,
// birds, water) on its own schedule, driven by a four-state machine per component: wait (the
// start delay once, then a random silent time), fade in, play for a random time, fade out,
// and round again when looping.
// A component owns its state machine from its wake until its deinit; the sound belongs to the
// audio manager. Threads: the hooks run when the world wakes or removes components, Update in
// phase 2 of the world update and the handle on the update thread. Nothing here locks.
#pragma once

#include <vector>

#include "engine/foundation/states/FiniteStateMachine.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class AmbiencePlayerSystem;
class Sound;

// The object of one component's state callbacks: the component and its system.
class AmbiencePlayerStateMachine {
public:
    enum State : int { Wait = 0, FadeIn = 1, Play = 2, FadeOut = 3, COUNT = 4 };

    AmbiencePlayerStateMachine() = default;
    AmbiencePlayerStateMachine(unsigned* component, AmbiencePlayerSystem* system)
        : component_(component), system_(system) {}

    unsigned* Component() const { return component_; }
    AmbiencePlayerSystem* System() const { return system_; }

    // The enter and update callbacks of the four states.
    void EnterWait(void*);
    void UpdateWait(FiniteStateUpdateParameter parameter);
    void EnterFadeIn(void*);
    void UpdateFadeIn(FiniteStateUpdateParameter parameter);
    void EnterPlay(void*);
    void UpdatePlay(FiniteStateUpdateParameter parameter);
    void EnterFadeOut(void*);
    void UpdateFadeOut(FiniteStateUpdateParameter parameter);

private:
    unsigned* component_ = nullptr;
    AmbiencePlayerSystem* system_ = nullptr;
};

class AmbiencePlayerSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::AmbiencePlayer;

    static const uint8_t defaultIsLooping_;
    static const float defaultPlayOnTime_;
    static const float defaultMinPlayInterval_;
    static const float defaultMaxPlayInterval_;
    static const float defaultMinStopInterval_;
    static const float defaultMaxStopInterval_;
    static const float defaultFadeInTime_;
    static const float defaultFadeOutTime_;
    static const float defaultVolume_;
    static const FixedString defaultFilePath_;
    static FiniteStateMachine* const defaultFSM_;
    static const AmbiencePlayerStateMachine defaultAPSM_;
    static Sound* const defaultAmbience_;
    static const uint32_t defaultIsStop_;
    static const uint32_t defaultOnStart_;
    static const float defaultVolumeModifier_;
    static const float defaultTimeElapse_;

    static EntitySystem* Create();

    AmbiencePlayerSystem() = default;
    // Frees the state machines of the components still awake.
    ~AmbiencePlayerSystem() override;

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Frees the state machines still held, then the base's teardown.
    void Deinit() override;
    // Builds the component's state machine (wait pending) and loads its sound.
    void AwakeComponent(unsigned* component) override;
    // Frees the component's state machine; the sound stays with the audio manager.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: every awake component's machine, in ascending component index.
    void Update(float dt);

private:
    friend class AmbiencePlayerHandle;
    friend class AmbiencePlayerStateMachine;

    // The machine and the object its callbacks are bound to, in one allocation: the callbacks
    // must not point into a column, which moves when the system grows.
    struct Machine;

    // min + (max - min) * r, r uniform over 0..1 inclusive.
    static float randomTime_(float min, float max);
    void setVolume_(unsigned i, float modifier);
    void restart_(unsigned i);
    void restartIfEnded_(unsigned i);
    void freeMachines_();

    std::vector<uint8_t> isLooping_;
    std::vector<float> playOnTime_;
    std::vector<float> minPlayInterval_;
    std::vector<float> maxPlayInterval_;
    std::vector<float> minStopInterval_;
    std::vector<float> maxStopInterval_;
    std::vector<float> fadeInTime_;
    std::vector<float> fadeOutTime_;
    std::vector<float> volume_;
    std::vector<FixedString> filePath_;
    std::vector<FiniteStateMachine*> fsm_;
    std::vector<AmbiencePlayerStateMachine> apsm_;
    std::vector<Sound*> ambience_;
    std::vector<uint32_t> isStop_;
    std::vector<uint32_t> onStart_;
    std::vector<float> volumeModifier_;
    std::vector<float> timeElapse_;

    static const bool attributesRegistered_;
};

// An ambience-player component: the system and the component's stable index pointer. The
// setters change the row only; a new FilePath is loaded by a component woken later.
class AmbiencePlayerHandle {
public:
    using SystemType = AmbiencePlayerSystem;

    AmbiencePlayerHandle() = default;
    AmbiencePlayerHandle(AmbiencePlayerSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    // The entity that owns this component.
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    TALVEK_COLUMN_ACCESSORS(uint8_t, IsLooping, isLooping_)
    TALVEK_COLUMN_ACCESSORS(float, PlayOnTime, playOnTime_)
    TALVEK_COLUMN_ACCESSORS(float, MinPlayInterval, minPlayInterval_)
    TALVEK_COLUMN_ACCESSORS(float, MaxPlayInterval, maxPlayInterval_)
    TALVEK_COLUMN_ACCESSORS(float, MinStopInterval, minStopInterval_)
    TALVEK_COLUMN_ACCESSORS(float, MaxStopInterval, maxStopInterval_)
    TALVEK_COLUMN_ACCESSORS(float, FadeInTime, fadeInTime_)
    TALVEK_COLUMN_ACCESSORS(float, FadeOutTime, fadeOutTime_)
    TALVEK_COLUMN_ACCESSORS(float, Volume, volume_)
    TALVEK_COLUMN_ACCESSORS(FixedString, FilePath, filePath_)
    TALVEK_COLUMN_ACCESSORS(FiniteStateMachine*, FSM, fsm_)
    TALVEK_COLUMN_ACCESSORS(AmbiencePlayerStateMachine, APSM, apsm_)
    TALVEK_COLUMN_ACCESSORS(Sound*, Ambience, ambience_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, IsStop, isStop_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, OnStart, onStart_)
    TALVEK_COLUMN_ACCESSORS(float, VolumeModifier, volumeModifier_)
    TALVEK_COLUMN_ACCESSORS(float, TimeElapse, timeElapse_)

private:
    AmbiencePlayerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
