/*
 * Plays one ambient sound per component, cycling it through waiting, fading in, playing and fading
 * out. Awaking a component loads its sound and builds its state machine; Update then steps the
 * machines of the active components. On entering a phase the callbacks set a shared countdown, and
 * on each update they take the frame time off it and change phase when it runs out. Timers, flags
 * and fade modifiers live in the system's columns, so the callbacks hold only a way to find their
 * component's row.
 */
#include "engine/audio/AmbiencePlayerSystem.h"

#include <algorithm>

#include "engine/audio/AudioManager.h"
#include "engine/foundation/math/Random.h"

namespace Talvek {

using S = AmbiencePlayerSystem;
using M = AmbiencePlayerStateMachine;

// The defaults are named objects because the attribute and column registrations take their
// addresses as template arguments.
const uint8_t S::defaultIsLooping_ = 1;
const float S::defaultPlayOnTime_ = 0.0f;
const float S::defaultMinPlayInterval_ = 0.0f;
const float S::defaultMaxPlayInterval_ = 0.0f;
const float S::defaultMinStopInterval_ = 0.0f;
const float S::defaultMaxStopInterval_ = 0.0f;
const float S::defaultFadeInTime_ = 0.0f;
const float S::defaultFadeOutTime_ = 0.0f;
const float S::defaultVolume_ = 1.0f;
const FixedString S::defaultFilePath_;
FiniteStateMachine* const S::defaultFSM_ = nullptr;
const AmbiencePlayerStateMachine S::defaultAPSM_;
Sound* const S::defaultAmbience_ = nullptr;
const uint32_t S::defaultIsStop_ = 1;
const uint32_t S::defaultOnStart_ = 1;
const float S::defaultVolumeModifier_ = 1.0f;
const float S::defaultTimeElapse_ = 0.0f;

namespace {
const SystemRegistrar ambienceRegistrar(S::Id, &S::Create);

constexpr unsigned MAX_PLAYBACKS = 65535;
}  // namespace

// The delegates are bound to this copy of the callbacks, which lives exactly as long as the
// machine that calls it, and not to the element in the column.
struct S::Machine : FiniteStateMachine {
    explicit Machine(const AmbiencePlayerStateMachine& object)
        : FiniteStateMachine(M::Wait, M::COUNT), callbacks(object) {}
    AmbiencePlayerStateMachine callbacks;
};

// The attribute order fixes the packed record of concept and world files.
const bool S::attributesRegistered_ = [] {
    RegisterAttribute<S, uint8_t, &S::isLooping_, &defaultIsLooping_>("IsLooping");
    RegisterAttribute<S, float, &S::playOnTime_, &defaultPlayOnTime_>("PlayOnTime");
    RegisterAttribute<S, float, &S::minPlayInterval_, &defaultMinPlayInterval_>("MinPlayInterval");
    RegisterAttribute<S, float, &S::maxPlayInterval_, &defaultMaxPlayInterval_>("MaxPlayInterval");
    RegisterAttribute<S, float, &S::minStopInterval_, &defaultMinStopInterval_>("MinStopInterval");
    RegisterAttribute<S, float, &S::maxStopInterval_, &defaultMaxStopInterval_>("MaxStopInterval");
    RegisterAttribute<S, float, &S::fadeInTime_, &defaultFadeInTime_>("FadeInTime");
    RegisterAttribute<S, float, &S::fadeOutTime_, &defaultFadeOutTime_>("FadeOutTime");
    RegisterAttribute<S, float, &S::volume_, &defaultVolume_>("Volume");
    RegisterAttribute<S, FixedString, &S::filePath_, &defaultFilePath_>("FilePath");
    return true;
}();

EntitySystem* S::Create() { return new AmbiencePlayerSystem; }

S::~AmbiencePlayerSystem() { freeMachines_(); }

bool S::Init() {
    RegisterColumn<&defaultIsLooping_>(isLooping_);
    RegisterColumn<&defaultPlayOnTime_>(playOnTime_);
    RegisterColumn<&defaultMinPlayInterval_>(minPlayInterval_);
    RegisterColumn<&defaultMaxPlayInterval_>(maxPlayInterval_);
    RegisterColumn<&defaultMinStopInterval_>(minStopInterval_);
    RegisterColumn<&defaultMaxStopInterval_>(maxStopInterval_);
    RegisterColumn<&defaultFadeInTime_>(fadeInTime_);
    RegisterColumn<&defaultFadeOutTime_>(fadeOutTime_);
    RegisterColumn<&defaultVolume_>(volume_);
    RegisterColumn<&defaultFilePath_>(filePath_);
    // The columns from here on hold running state; they are not registered as attributes, unlike
    // the ones above.
    RegisterColumn<&defaultFSM_>(fsm_);
    RegisterColumn<&defaultAPSM_>(apsm_);
    RegisterColumn<&defaultAmbience_>(ambience_);
    RegisterColumn<&defaultIsStop_>(isStop_);
    RegisterColumn<&defaultOnStart_>(onStart_);
    RegisterColumn<&defaultVolumeModifier_>(volumeModifier_);
    RegisterColumn<&defaultTimeElapse_>(timeElapse_);
    return PostInit();
}

bool S::PostInit() {
    RegisterUpdate(2, DelegateEx<float, void>::FromMethod<AmbiencePlayerSystem, &AmbiencePlayerSystem::Update>(this));
    return true;
}

// The column holds owning raw pointers. Each is nulled after its delete, so the destructor can run
// this again after Deinit without freeing a machine twice.
void S::freeMachines_() {
    for (FiniteStateMachine*& machine : fsm_) {
        delete machine;
        machine = nullptr;
    }
}

void S::Deinit() {
    freeMachines_();
    EntitySystem::Deinit();
}

void S::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    // Frees the machine of an earlier awakening, so waking a component twice does not leak; for a
    // first one the pointer is null and the delete does nothing.
    delete fsm_[i];
    apsm_[i] = AmbiencePlayerStateMachine(component, this);
    auto* machine = new Machine(apsm_[i]);
    M* object = &machine->callbacks;
    using Enter = DelegateEx<void*, void>;
    using Step = DelegateEx<FiniteStateUpdateParameter, void>;
    (*machine)[M::Wait].enter = Enter::FromMethod<M, &M::EnterWait>(object);
    (*machine)[M::Wait].update = Step::FromMethod<M, &M::UpdateWait>(object);
    (*machine)[M::FadeIn].enter = Enter::FromMethod<M, &M::EnterFadeIn>(object);
    (*machine)[M::FadeIn].update = Step::FromMethod<M, &M::UpdateFadeIn>(object);
    (*machine)[M::Play].enter = Enter::FromMethod<M, &M::EnterPlay>(object);
    (*machine)[M::Play].update = Step::FromMethod<M, &M::UpdatePlay>(object);
    (*machine)[M::FadeOut].enter = Enter::FromMethod<M, &M::EnterFadeOut>(object);
    (*machine)[M::FadeOut].update = Step::FromMethod<M, &M::UpdateFadeOut>(object);
    // The callbacks change state through this column entry, so it must be filled before the
    // machine gets its first update.
    fsm_[i] = machine;
    ambience_[i] = AudioManager::Instance().LoadSound(filePath_[i].Str(), false, MAX_PLAYBACKS);
}

// The null left behind makes Update pass over the component until it is awakened again.
void S::DeinitComponent(unsigned* component) {
    delete fsm_[*component];
    fsm_[*component] = nullptr;
}

void S::Update(float dt) {
    ForEachActiveRun([this, dt](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            if (fsm_[i] != nullptr) {
                fsm_[i]->Update(dt);
            }
        }
    });
}

// Scales a random draw linearly onto the interval: with 2 and 6, a draw at a quarter of MAX gives
// 2 + 4 * 0.25 = 3 seconds. Equal bounds give that bound.
float S::randomTime_(float min, float max) {
    const float r = static_cast<float>(Random::Shared().Next()) / static_cast<float>(Random::MAX);
    return min + (max - min) * r;
}

// The modifier is kept even without a sound, and restart_ reads it back. A volume of 0.8 with a
// modifier of 0.5 plays at 0.4.
void S::setVolume_(unsigned i, float modifier) {
    volumeModifier_[i] = modifier;
    if (ambience_[i] != nullptr) {
        ambience_[i]->Volume(volume_[i] * modifier);
    }
}

// The rewind acts on the channel that ended; the play that follows takes a fresh channel
// from the start. The volume is set again afterwards, as a fresh channel starts at full
// volume.
void S::restart_(unsigned i) {
    Sound* sound = ambience_[i];
    if (sound == nullptr) {
        return;
    }
    sound->SetSoundPositionByte(0);
    sound->Play();
    sound->Volume(volume_[i] * volumeModifier_[i]);
}

// Polled from the updates, this repeats a sound shorter than its phase; one that is still playing
// is left alone.
void S::restartIfEnded_(unsigned i) {
    if (ambience_[i] != nullptr && !ambience_[i]->IsPlaying()) {
        restart_(i);
    }
}

void M::EnterWait(void*) {
    const unsigned i = *component_;
    S& s = *system_;
    // The first wait lasts the fixed start delay; later ones, reached after a fade-out, last a
    // random stop interval.
    s.timeElapse_[i] = s.onStart_[i] != 0 ? s.playOnTime_[i]
                                          : S::randomTime_(s.minStopInterval_[i], s.maxStopInterval_[i]);
    if (s.ambience_[i] != nullptr) {
        s.ambience_[i]->Stop();
    }
}

void M::UpdateWait(FiniteStateUpdateParameter parameter) {
    const unsigned i = *component_;
    S& s = *system_;
    s.timeElapse_[i] -= parameter.dt;
    // A remaining time of exactly 0 counts as run out, so a zero delay ends at the first update.
    if (s.timeElapse_[i] > 0.0f) {
        return;
    }
    // The start delay is used once; afterwards only a looping ambience comes back.
    if (s.onStart_[i] != 0) {
        s.onStart_[i] = 0;
        s.fsm_[i]->ChangeState(FadeIn);
    } else if (s.isLooping_[i] != 0) {
        s.fsm_[i]->ChangeState(FadeIn);
    }
}

void M::EnterFadeIn(void*) {
    const unsigned i = *component_;
    S& s = *system_;
    s.timeElapse_[i] = s.fadeInTime_[i];
    // The modifier goes to 0 before the restart, because restart_ sets the fresh channel's volume
    // from the stored modifier; in the other order the sound would begin at the previous loudness.
    s.setVolume_(i, 0.0f);
    s.restart_(i);
}

void M::UpdateFadeIn(FiniteStateUpdateParameter parameter) {
    const unsigned i = *component_;
    S& s = *system_;
    s.timeElapse_[i] -= parameter.dt;
    const float fade = s.fadeInTime_[i];
    // The modifier rises as the time runs down: with a fade of 4 seconds and 3 left it is 1 - 3/4
    // = 0.25. A fade of zero or less skips the division and gives full volume, and the clamp
    // catches the last update, where the remaining time may fall below 0.
    const float modifier = fade <= 0.0f ? 1.0f : std::clamp(1.0f - s.timeElapse_[i] / fade, 0.0f, 1.0f);
    // Stored ahead of the restart check so that a restarted sound takes this update's modifier,
    // not the last one's. The setVolume_ call after it serves the sound that did not need
    // restarting.
    s.volumeModifier_[i] = modifier;
    s.restartIfEnded_(i);
    s.setVolume_(i, modifier);
    if (s.timeElapse_[i] <= 0.0f) {
        s.fsm_[i]->ChangeState(Play);
    }
}

void M::EnterPlay(void*) {
    const unsigned i = *component_;
    S& s = *system_;
    s.timeElapse_[i] = S::randomTime_(s.minPlayInterval_[i], s.maxPlayInterval_[i]);
    s.setVolume_(i, 1.0f);
}

void M::UpdatePlay(FiniteStateUpdateParameter parameter) {
    const unsigned i = *component_;
    S& s = *system_;
    // Only when neither bound is positive does the phase have no end; bounds of 0 and 10 still
    // take the timed path below. Without an end the state stays Play, and a sound that does not
    // loop is simply not started again.
    if (s.minPlayInterval_[i] <= 0.0f && s.maxPlayInterval_[i] <= 0.0f) {
        // No playing time: a looping ambience plays its sound for ever.
        if (s.isLooping_[i] != 0) {
            s.restartIfEnded_(i);
        }
        return;
    }
    s.timeElapse_[i] -= parameter.dt;
    if (s.timeElapse_[i] <= 0.0f) {
        s.fsm_[i]->ChangeState(FadeOut);
    }
}

void M::EnterFadeOut(void*) {
    const unsigned i = *component_;
    // The volume is left as it is here; the first update of the phase lowers it.
    system_->timeElapse_[i] = system_->fadeOutTime_[i];
}

void M::UpdateFadeOut(FiniteStateUpdateParameter parameter) {
    const unsigned i = *component_;
    S& s = *system_;
    s.timeElapse_[i] -= parameter.dt;
    const float fade = s.fadeOutTime_[i];
    // The reverse of the fade-in: with a fade of 2 seconds and 0.5 left the modifier is 0.25. A
    // fade of zero or less avoids the division, and the same update then moves on to Wait, whose
    // entry stops the sound.
    const float modifier = fade <= 0.0f ? 1.0f : std::clamp(s.timeElapse_[i] / fade, 0.0f, 1.0f);
    s.volumeModifier_[i] = modifier;
    s.restartIfEnded_(i);
    s.setVolume_(i, modifier);
    if (s.timeElapse_[i] <= 0.0f) {
        // Wait serves both as the pause between two plays and as the resting place: the start flag
        // is already cleared by now, so an ambience that does not loop stays there.
        s.fsm_[i]->ChangeState(Wait);
    }
}

}  // namespace Talvek
