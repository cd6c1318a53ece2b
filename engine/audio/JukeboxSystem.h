// The entity system of component type 11: each component plays a list of music tracks, one at
// a time, advancing by its repeat mode (optionally in shuffled order), with cross-fades,
// fade-outs and cues: named sounds played through the entity named "CueSoundEmitter" when the
// current track reaches a time on the music's beat grid. Scripts reach it through the entity
// named "Jukebox".
// The tracks belong to the audio manager (until AudioManager::UnloadAll). Threads: Update runs
// in phase 2 of the world update and the handle on the update thread; the hooks run when the
// world initialises or removes components. Nothing here locks.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class Music;

// A pending cue: at `time` seconds on the current track, `name` plays through the cue
// emitter; an end cue then fades the music out over `fadeDuration` and stops the list.
struct Cue {
    float time = 0.0f;
    std::string name;
    uint8_t end = 0;
    float fadeDuration = 0.0f;
};

// How PlayNext goes on when a track ends; other values behave as Once.
enum JukeboxRepeat : uint32_t { RepeatOnce = 0, RepeatTrack = 1, RepeatList = 2, RepeatNone = 3 };

class JukeboxSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Jukebox;
    // From this position on an end cue waits for the track's end rather than the next grid line.
    static constexpr float END_CUE_SWITCH = 57.0f;

    static const std::vector<FixedString> defaultTrackFiles_;
    static const std::vector<Music*> defaultTracks_;
    static const std::vector<Music*> defaultShuffleList_;
    static const uint32_t defaultCurrentTrackId_;
    static const std::list<Cue> defaultCueQueue_;
    static const SoundEmitterHandle defaultCueSoundEmitter_;
    static const uint8_t defaultShuffle_;
    static const uint32_t defaultRMode_;
    static const uint8_t defaultStartPlaying_;
    static const uint32_t defaultStopped_;
    static const uint32_t defaultFading_;
    static const uint32_t defaultFadingTrackId_;
    static const float defaultTimer_;
    static const float defaultFadeDuration_;
    static const float defaultVolumeMultiplier_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Binds "CueSoundEmitter", picks the first track (at random in shuffle mode), loads the
    // tracks, shuffles the rest and starts playing when StartPlaying is set.
    void InitComponent(unsigned* component) override;
    // Forgets the component's tracks; they are not stopped and the cue queue stays.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: fades, the next track when at most one frame of the current one is left, the
    // volume refresh and the cues whose time has come.
    void Update(float dt);
    // Brings every queued cue at or beyond the current track's end into its next pass.
    void WrapCueTimes(unsigned* component);
    // Plays the named sound at full volume through the component's cue emitter; without an
    // emitter the cue is skipped (logged once).
    void PlayAudioCue(const std::string& name, unsigned* component);

private:
    friend class JukeboxHandle;

    // The track of an index, or null outside the component's tracks.
    Music* track_(unsigned i, uint32_t index) const;
    Music* current_(unsigned i) const { return track_(i, currentTrackId_[i]); }
    // The current track's position in seconds, 0 without a current track.
    float position_(unsigned i) const;

    void play_(unsigned* component, uint32_t index);
    void stop_(unsigned* component);
    void fadeOut_(unsigned i, float seconds);
    void crossFade_(unsigned* component, uint32_t index, float seconds);
    void playNext_(unsigned* component);
    float queueCue_(unsigned* component, float interval, const std::string& name, bool end, float fadeDuration,
                    bool endOfTrackAfterSwitch);
    void reshuffle_(unsigned i);
    void updateComponent_(unsigned* component, float dt);

    std::vector<std::vector<FixedString>> trackFiles_;
    std::vector<std::vector<Music*>> tracks_;
    std::vector<std::vector<Music*>> shuffleList_;
    std::vector<uint32_t> currentTrackId_;
    std::vector<std::list<Cue>> cueQueue_;
    std::vector<SoundEmitterHandle> cueSoundEmitter_;
    std::vector<uint8_t> shuffle_;
    std::vector<uint32_t> rMode_;
    std::vector<uint8_t> startPlaying_;
    std::vector<uint32_t> stopped_;
    std::vector<uint32_t> fading_;
    std::vector<uint32_t> fadingTrackId_;
    std::vector<float> timer_;
    std::vector<float> fadeDuration_;
    std::vector<float> volumeMultiplier_;

    bool missingEmitterLogged_ = false;

    static const bool attributesRegistered_;
};

// A jukebox component: the system and the component's stable index pointer.
class JukeboxHandle {
public:
    using SystemType = JukeboxSystem;

    JukeboxHandle() = default;
    JukeboxHandle(JukeboxSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    // The entity that owns this component.
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    // Stops the current track and plays track `index` from its start at VolumeMultiplier
    // (nothing plays for an index outside the list).
    void Play(unsigned index) { system_->play_(component_, index); }
    // Stops the current track.
    void Stop() { system_->stop_(component_); }
    // Fades the current track out over `seconds` and stops it; the repeat mode is kept.
    void FadeOut(float seconds) { system_->fadeOut_(*component_, seconds); }
    // Fades from the current track to track `index` over `seconds`; nothing for the current
    // track or an index outside the list.
    void CrossFade(unsigned index, float seconds) { system_->crossFade_(component_, index, seconds); }
    // Stops the current track and goes on by the repeat mode (no volume is set).
    void PlayNext() { system_->playNext_(component_); }
    // The file path of track `index`, or "" outside the list.
    std::string TrackName(unsigned index) const;
    // Queues a cue on the next line of a grid of `beats` × `tempo` ÷ 60 seconds; returns the
    // seconds until it. A grid of 0 queues it for the next update and returns 0.
    float QueueCueAtBeat(unsigned tempo, unsigned beats, const std::string& name, unsigned endFlag,
                         float fadeDuration);
    // Queues an end cue on the next multiple of `interval` seconds, or at the track's end from
    // 57 s on; returns the seconds until it. An interval of 0 queues it for the next update.
    float QueueEndCue(unsigned interval, const std::string& name, float fadeDuration);
    // Plays the cue sound now and makes the current track repeat.
    void ArenaStartCue(const std::string& name);

    TALVEK_COLUMN_ACCESSORS(std::vector<FixedString>, TrackFiles, trackFiles_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Music*>, Tracks, tracks_)
    TALVEK_COLUMN_ACCESSORS(std::vector<Music*>, ShuffleList, shuffleList_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, CurrentTrackId, currentTrackId_)
    TALVEK_COLUMN_ACCESSORS(std::list<Cue>, CueQueue, cueQueue_)
    TALVEK_COLUMN_ACCESSORS(SoundEmitterHandle, CueSoundEmitter, cueSoundEmitter_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, Shuffle, shuffle_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, RMode, rMode_)
    TALVEK_COLUMN_ACCESSORS(uint8_t, StartPlaying, startPlaying_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, Stopped, stopped_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, Fading, fading_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, FadingTrackId, fadingTrackId_)
    TALVEK_COLUMN_ACCESSORS(float, Timer, timer_)
    TALVEK_COLUMN_ACCESSORS(float, FadeDuration, fadeDuration_)
    TALVEK_COLUMN_ACCESSORS(float, VolumeMultiplier, volumeMultiplier_)

private:
    JukeboxSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
