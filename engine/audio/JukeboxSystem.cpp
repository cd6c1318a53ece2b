#include "engine/audio/JukeboxSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioManager.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Random.h"

namespace Talvek {

using S = JukeboxSystem;

const std::vector<FixedString> S::defaultTrackFiles_;
const std::vector<Music*> S::defaultTracks_;
const std::vector<Music*> S::defaultShuffleList_;
const uint32_t S::defaultCurrentTrackId_ = 0;
const std::list<Cue> S::defaultCueQueue_;
const SoundEmitterHandle S::defaultCueSoundEmitter_;
const uint8_t S::defaultShuffle_ = 0;
const uint32_t S::defaultRMode_ = RepeatOnce;
const uint8_t S::defaultStartPlaying_ = 0;
const uint32_t S::defaultStopped_ = 1;
const uint32_t S::defaultFading_ = 0;
const uint32_t S::defaultFadingTrackId_ = 0;
const float S::defaultTimer_ = 0.0f;
const float S::defaultFadeDuration_ = 0.0f;
const float S::defaultVolumeMultiplier_ = 1.0f;

namespace {
const SystemRegistrar jukeboxRegistrar(S::Id, &S::Create);

// The first line of a grid of `interval` seconds at or after `position`.
float nextGridLine(float position, float interval) {
    return static_cast<float>(std::ceil(static_cast<double>(position / interval))) * interval;
}
}  // namespace

// The attribute order fixes the packed record of concept and world files.
const bool S::attributesRegistered_ = [] {
    RegisterAttribute<S, unsigned, &S::currentTrackId_, &defaultCurrentTrackId_>("InitialTrack");
    RegisterAttribute<S, uint8_t, &S::shuffle_, &defaultShuffle_>("Shuffle");
    RegisterAttribute<S, uint8_t, &S::startPlaying_, &defaultStartPlaying_>("StartPlaying");
    RegisterAttribute<S, unsigned, &S::rMode_, &defaultRMode_>("Repeat");
    RegisterAttribute<S, std::vector<FixedString>, &S::trackFiles_>("FilePath");
    return true;
}();

EntitySystem* S::Create() { return new JukeboxSystem; }

bool S::Init() {
    RegisterColumn<&defaultTrackFiles_>(trackFiles_);
    RegisterColumn<&defaultTracks_>(tracks_);
    RegisterColumn<&defaultShuffleList_>(shuffleList_);
    RegisterColumn<&defaultCurrentTrackId_>(currentTrackId_);
    RegisterColumn<&defaultCueQueue_>(cueQueue_);
    RegisterColumn<&defaultCueSoundEmitter_>(cueSoundEmitter_);
    RegisterColumn<&defaultShuffle_>(shuffle_);
    RegisterColumn<&defaultRMode_>(rMode_);
    RegisterColumn<&defaultStartPlaying_>(startPlaying_);
    RegisterColumn<&defaultStopped_>(stopped_);
    RegisterColumn<&defaultFading_>(fading_);
    RegisterColumn<&defaultFadingTrackId_>(fadingTrackId_);
    RegisterColumn<&defaultTimer_>(timer_);
    RegisterColumn<&defaultFadeDuration_>(fadeDuration_);
    RegisterColumn<&defaultVolumeMultiplier_>(volumeMultiplier_);
    return PostInit();
}

bool S::PostInit() {
    RegisterUpdate(2, DelegateEx<float, void>::FromMethod<JukeboxSystem, &JukeboxSystem::Update>(this));
    return true;
}

void S::InitComponent(unsigned* component) {
    const unsigned i = *component;
    if (Talvek::World* world = World()) {
        EntityHandle cueEntity;
        world->EntityByName(cueEntity, "CueSoundEmitter");
        if (cueEntity.Exists()) {
            SoundEmitterHandle emitter = cueEntity.Get<SoundEmitterHandle>();
            if (emitter.Exists()) {
                cueSoundEmitter_[i] = emitter;
            }
        }
    }
    const std::vector<FixedString>& files = trackFiles_[i];
    const auto count = static_cast<uint32_t>(files.size());
    if (shuffle_[i] != 0) {
        currentTrackId_[i] = count > 0 ? static_cast<uint32_t>(Random::Shared().Next()) % count : 0;
    }
    for (uint32_t t = 0; t < count; ++t) {
        // An empty or unreadable path gives a silent track that still takes its place.
        Music* music = AudioManager::Instance().LoadMusic(files[t].Str(), false);
        tracks_[i].push_back(music);
        if (t != currentTrackId_[i]) {
            shuffleList_[i].push_back(music);
        }
    }
    reshuffle_(i);
    if (tracks_[i].empty()) {
        stopped_[i] = 1;
    }
    if (startPlaying_[i] != 0 && currentTrackId_[i] < tracks_[i].size()) {
        play_(component, currentTrackId_[i]);
    }
}

void S::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    trackFiles_[i].clear();
    tracks_[i].clear();
    shuffleList_[i].clear();
}

void S::reshuffle_(unsigned i) { Random::Shared().Shuffle(shuffleList_[i].begin(), shuffleList_[i].end()); }

Music* S::track_(unsigned i, uint32_t index) const {
    const std::vector<Music*>& tracks = tracks_[i];
    return index < tracks.size() ? tracks[index] : nullptr;
}

float S::position_(unsigned i) const {
    Music* current = current_(i);
    return current != nullptr ? static_cast<float>(current->GetTrackPositionSecond()) : 0.0f;
}

void S::play_(unsigned* component, uint32_t index) {
    const unsigned i = *component;
    if (Music* current = current_(i)) {
        current->Stop();
    }
    currentTrackId_[i] = index;
    if (Music* next = current_(i)) {
        next->Volume(volumeMultiplier_[i]);
        next->Play();
    }
    stopped_[i] = 0;
}

void S::stop_(unsigned* component) {
    const unsigned i = *component;
    if (Music* current = current_(i)) {
        current->Stop();
    }
    stopped_[i] = 1;
}

void S::fadeOut_(unsigned i, float seconds) {
    fading_[i] = 1;
    timer_[i] = 0.0f;
    fadeDuration_[i] = seconds;
    fadingTrackId_[i] = currentTrackId_[i];
}

void S::crossFade_(unsigned* component, uint32_t index, float seconds) {
    const unsigned i = *component;
    if (index == currentTrackId_[i] || index >= tracks_[i].size()) {
        return;
    }
    if (fading_[i] != 0) {
        if (Music* previous = track_(i, fadingTrackId_[i])) {
            previous->Stop();
        }
    }
    fading_[i] = 1;
    timer_[i] = 0.0f;
    fadeDuration_[i] = seconds;
    fadingTrackId_[i] = index;
    Music* next = tracks_[i][index];
    next->Volume(volumeMultiplier_[i] * 0.0f);
    next->Play();
    stopped_[i] = 0;
}

void S::playNext_(unsigned* component) {
    const unsigned i = *component;
    Music* current = current_(i);
    if (current != nullptr) {
        current->Stop();
    }
    const uint32_t mode = rMode_[i];
    if (mode == RepeatNone) {
        return;
    }
    if (mode == RepeatTrack) {
        if (current != nullptr) {
            current->Play();
        }
        WrapCueTimes(component);
        return;
    }
    std::vector<Music*>& tracks = tracks_[i];
    if (shuffle_[i] != 0) {
        std::vector<Music*>& list = shuffleList_[i];
        if (list.empty()) {
            if (mode != RepeatList) {
                return;
            }
            list = tracks;
            reshuffle_(i);
            if (list.empty()) {
                return;
            }
        }
        Music* next = list.back();
        list.pop_back();
        next->Play();
        currentTrackId_[i] = static_cast<uint32_t>(std::find(tracks.begin(), tracks.end(), next) - tracks.begin());
        return;
    }
    if (currentTrackId_[i] < tracks.size()) {
        ++currentTrackId_[i];
    }
    if (currentTrackId_[i] < tracks.size()) {
        tracks[currentTrackId_[i]]->Play();
    } else if (mode == RepeatList && !tracks.empty()) {
        currentTrackId_[i] = 0;
        tracks[0]->Play();
    }
}

void S::WrapCueTimes(unsigned* component) {
    const unsigned i = *component;
    Music* current = current_(i);
    if (current == nullptr) {
        return;
    }
    const auto length = static_cast<float>(current->TrackLengthSeconds());
    if (!(length > 0.0f)) {
        return;
    }
    for (Cue& cue : cueQueue_[i]) {
        while (cue.time >= length) {
            cue.time -= length;
        }
    }
}

void S::PlayAudioCue(const std::string& name, unsigned* component) {
    SoundEmitterHandle& emitter = cueSoundEmitter_[*component];
    if (!emitter.Exists()) {
        if (!missingEmitterLogged_) {
            missingEmitterLogged_ = true;
            Log::Warning("jukebox of entity \"%s\": no entity \"CueSoundEmitter\" with a sound emitter; "
                         "cues such as \"%s\" are skipped", ComponentEntity(*component).Name().c_str(), name.c_str());
        }
        return;
    }
    emitter.Play(name, 1.0f);
}

// A grid of zero (or no number) would give a time that never comes: the cue is queued at the
// current position instead and fires at the next update.
float S::queueCue_(unsigned* component, float interval, const std::string& name, bool end, float fadeDuration,
                   bool endOfTrackAfterSwitch) {
    const unsigned i = *component;
    const float position = position_(i);
    float time = position;
    if (endOfTrackAfterSwitch && position >= END_CUE_SWITCH) {
        Music* current = current_(i);
        time = current != nullptr ? static_cast<float>(current->TrackLengthSeconds()) : position;
    } else if (interval > 0.0f && std::isfinite(interval)) {
        time = nextGridLine(position, interval);
    }
    cueQueue_[i].push_back(Cue{time, name, static_cast<uint8_t>(end ? 1 : 0), fadeDuration});
    return time - position;
}

void S::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        updateComponent_(ComponentHandle(*it), dt);
    }
}

void S::updateComponent_(unsigned* component, float dt) {
    const unsigned i = *component;
    timer_[i] += dt;
    const float multiplier = volumeMultiplier_[i];
    if (fading_[i] != 0) {
        // A fade of no length (or no number) is complete at once, never a NaN volume.
        float t = fadeDuration_[i] > 0.0f ? timer_[i] / fadeDuration_[i] : 1.0f;
        if (t > 1.0f) {
            t = 1.0f;
        } else if (!(t >= 0.0f)) {
            t = 0.0f;
        }
        if (Music* fadingTrack = track_(i, fadingTrackId_[i])) {
            fadingTrack->Volume(multiplier * t);
        }
        if (Music* current = current_(i)) {
            current->Volume((1.0f - t) * multiplier);
        }
        if (t >= 1.0f) {
            if (Music* current = current_(i)) {
                current->Stop();
            }
            currentTrackId_[i] = fadingTrackId_[i];
            fading_[i] = 0;
        }
    } else if (Music* current = current_(i)) {
        const double left = current->TrackLengthSeconds() - current->GetTrackPositionSecond();
        if (static_cast<double>(dt) >= left) {
            playNext_(component);
        } else if (current->IsPlaying()) {
            current->Volume(multiplier);
        }
    }
    std::list<Cue>& queue = cueQueue_[i];
    if (queue.empty() || current_(i) == nullptr) {
        return;
    }
    for (auto cue = queue.begin(); cue != queue.end();) {
        if (position_(i) < cue->time) {
            ++cue;
            continue;
        }
        PlayAudioCue(cue->name, component);
        if (cue->end != 0) {
            rMode_[i] = RepeatNone;
            fadeOut_(i, cue->fadeDuration);
        }
        cue = queue.erase(cue);
    }
}

std::string JukeboxHandle::TrackName(unsigned index) const {
    const std::vector<FixedString>& files = TrackFiles();
    return index < files.size() ? files[index].Str() : std::string();
}

float JukeboxHandle::QueueCueAtBeat(unsigned tempo, unsigned beats, const std::string& name, unsigned endFlag,
                                    float fadeDuration) {
    const float interval = static_cast<float>(beats) * (static_cast<float>(tempo) / 60.0f);
    return system_->queueCue_(component_, interval, name, endFlag != 0, fadeDuration, false);
}

float JukeboxHandle::QueueEndCue(unsigned interval, const std::string& name, float fadeDuration) {
    return system_->queueCue_(component_, static_cast<float>(interval), name, true, fadeDuration, true);
}

void JukeboxHandle::ArenaStartCue(const std::string& name) {
    system_->PlayAudioCue(name, component_);
    RMode(RepeatTrack);
}

}  // namespace Talvek
