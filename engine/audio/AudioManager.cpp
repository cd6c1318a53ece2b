#include "engine/audio/AudioManager.h"

#include <algorithm>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/WindowHandle.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/DecoderLog.h"

namespace Talvek {

using Platform::AudioDevice;

namespace {

constexpr uint32_t outputRate = 44100;
constexpr uint32_t outputSources = 256;   // as many as the real output offers
constexpr int musicOption = static_cast<int>(AudioDevice::Config::MusicVolume);
constexpr int streamOption = static_cast<int>(AudioDevice::Config::StreamVolume);
constexpr int sampleOption = static_cast<int>(AudioDevice::Config::SampleVolume);

AudioDevice::Vector toDevice(const Vector3& v) { return AudioDevice::Vector{v.x, v.y, v.z}; }

}  // namespace

// The decoders' messages reach the engine's log from the first sound loaded on, whether or not
// a device was started (a silent game still names a damaged file).
AudioManager::AudioManager() {
    issued_.reserve(100);
    Platform::SetDecoderLogger([](Platform::DecoderLogLevel level, const std::string& line) {
        switch (level) {
        case Platform::DecoderLogLevel::Error: Log::Error("decoder: %s", line.c_str()); break;
        case Platform::DecoderLogLevel::Warning: Log::Warning("decoder: %s", line.c_str()); break;
        default: Log::Info("decoder: %s", line.c_str()); break;
        }
    });
}

AudioManager::~AudioManager() { Platform::SetDecoderLogger({}); }

bool AudioManager::Startup(void* const& handle) {
    void* window = handle != nullptr ? static_cast<WindowHandle*>(handle)->native : nullptr;
    loopbackOpen_ = false;
    pendingFrames_ = 0.0;
    if (gameTimeOutput_) {
        if (!AudioDevice::InitLoopback(outputRate, AudioDevice::Init3D, outputSources)) {
            Log::Error("Audio: %s", AudioDevice::ErrorText(AudioDevice::LastError()));
            return false;
        }
        loopbackOpen_ = true;
    } else if (!AudioDevice::Init(AudioDevice::DefaultDevice, outputRate, AudioDevice::Init3D, window)) {
        Log::Error("Audio: %s", AudioDevice::ErrorText(AudioDevice::LastError()));
        return false;
    }
    if (AudioDevice::IsSilent()) {
        Log::Warning("no audio device; sound is off");
    }
    Position(position_, velocity_, front_, top_);
    return true;
}

void AudioManager::Shutdown() {
    AudioDevice::Free();
    loopbackOpen_ = false;
}

void AudioManager::Update(float frameTime) {
    float milliseconds = frameTime * 1000.0f;
    if (!loopbackOpen_) {
        AudioDevice::Update(milliseconds > 0.0f ? static_cast<uint32_t>(milliseconds) : 0u);
        return;
    }
    // Rendering refills the streams first, as the background pump of a real output does.
    pendingFrames_ += frameTime > 0.0f ? double(frameTime) * outputRate : 0.0;
    constexpr uint32_t chunk = 1024;
    mixScratch_.resize(std::size_t(chunk) * 2);
    while (pendingFrames_ >= 1.0) {
        const uint32_t frames = static_cast<uint32_t>(std::min<double>(pendingFrames_, chunk));
        if (!AudioDevice::RenderLoopback(mixScratch_.data(), frames)) {
            pendingFrames_ = 0.0;
            return;
        }
        pendingFrames_ -= frames;
    }
}

void AudioManager::Position(const Vector3& position, const Vector3& velocity, const Vector3& front,
                            const Vector3& top) {
    position_ = position;
    velocity_ = velocity;
    front_ = front;
    top_ = top;
    AudioDevice::Vector p = toDevice(position_);
    AudioDevice::Vector v = toDevice(velocity_);
    AudioDevice::Vector f = toDevice(front_);
    AudioDevice::Vector t = toDevice(top_);
    AudioDevice::Set3DPosition(&p, &v, &f, &t);
    AudioDevice::Apply3D();
}

void AudioManager::SetFactors(float distance, float roll, float doppler) {
    distanceFactor_ = distance;
    rollFactor_ = roll;
    dopplerFactor_ = doppler;
    AudioDevice::Set3DFactors(distance, roll, doppler);
    AudioDevice::Apply3D();
}

void AudioManager::applyGlobal_(int option, float volume, float category) {
    float product = volume * category;
    product *= 10000.0f;
    auto value = static_cast<int>(product);
    AudioDevice::SetConfig(static_cast<AudioDevice::Config>(option), static_cast<uint32_t>(std::max(value, 0)));
}

void AudioManager::MasterVolume(float volume) {
    masterVolume_ = volume;
    applyGlobal_(musicOption, musicVolume_, masterVolume_);
    applyGlobal_(streamOption, musicVolume_, masterVolume_);
    applyGlobal_(sampleOption, soundVolume_, masterVolume_);
}

void AudioManager::MusicVolume(float volume) {
    musicVolume_ = volume;
    applyGlobal_(musicOption, musicVolume_, masterVolume_);
    applyGlobal_(streamOption, musicVolume_, masterVolume_);
}

void AudioManager::SoundVolume(float volume) {
    soundVolume_ = volume;
    applyGlobal_(sampleOption, soundVolume_, masterVolume_);
}

void AudioManager::Mute() {
    AudioDevice::SetConfig(AudioDevice::Config::MusicVolume, 0);
    AudioDevice::SetConfig(AudioDevice::Config::StreamVolume, 0);
    AudioDevice::SetConfig(AudioDevice::Config::SampleVolume, 0);
}

void AudioManager::Unmute() {
    applyGlobal_(musicOption, musicVolume_, masterVolume_);
    applyGlobal_(streamOption, musicVolume_, masterVolume_);
    applyGlobal_(sampleOption, soundVolume_, masterVolume_);
}

Sound* AudioManager::LoadSound(const std::string& path, bool is3D, unsigned maxPlaybacks) {
    auto* sound = new Sound(maxPlaybacks);
    auto cached = soundCache_.find(path);
    if (cached == soundCache_.end()) {
        auto* loaded = new Sound(maxPlaybacks);
        loaded->is3D_ = is3D;
        loaded->Audio::load_(path);
        cached = soundCache_.emplace(path, loaded).first;
    }
    *sound = *cached->second;
    issued_.push_back(sound);
    return sound;
}

Music* AudioManager::LoadMusic(const std::string& path, bool is3D) {
    auto* music = new Music();
    auto cached = musicCache_.find(path);
    if (cached == musicCache_.end()) {
        auto* loaded = new Music();
        loaded->is3D_ = is3D;
        loaded->Audio::load_(path);
        cached = musicCache_.emplace(path, loaded).first;
    }
    *music = *cached->second;
    issued_.push_back(music);
    return music;
}

template <class Visit>
void AudioManager::forEachCached_(Visit visit) {
    auto sound = soundCache_.begin();
    auto music = musicCache_.begin();
    while (sound != soundCache_.end() || music != musicCache_.end()) {
        bool soundFirst = music == musicCache_.end() || (sound != soundCache_.end() && sound->first <= music->first);
        if (soundFirst) {
            visit(sound->second);
            ++sound;
        } else {
            visit(music->second);
            ++music;
        }
    }
}

void AudioManager::StopAll() {
    for (Audio* audio : issued_) {
        audio->Stop();
    }
    forEachCached_([](Audio* audio) { audio->Stop(); });
}

void AudioManager::UnloadAll() {
    for (Audio* audio : issued_) {
        delete audio;
    }
    issued_.clear();
    forEachCached_([](Audio* audio) {
        audio->unload_();
        delete audio;
    });
    soundCache_.clear();
    musicCache_.clear();
}

}  // namespace Talvek
