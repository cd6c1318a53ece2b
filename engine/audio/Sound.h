// A short effect played from a sample that all copies of one path share. Every start from
// the stopped state takes a fresh channel of the sample, so copies sound at once, up to the
// sample's maximum simultaneous playbacks (beyond it a start is silent). Made by
// AudioManager::LoadSound; lengths and positions are bytes of the decoded format.
#pragma once

#include "engine/audio/Audio.h"

namespace Talvek {

class Sound : public Audio {
public:
    Sound(const Sound&) = default;
    Sound& operator=(const Sound&) = default;
    ~Sound() override = default;

    using Audio::Position;
    using Audio::Orientation;
    using Audio::Velocity;
    using Audio::Volume;
    using Audio::Pan;

    // Sets the channel volume to `volume`; the stored volume is the sound volume × `volume`.
    void Volume(float volume) override;
    void Pan(float pan) override;
    bool IsPlaying() override;
    void Position(const Vector3& position) override;
    void Orientation(const Vector3& orientation) override;
    void Velocity(const Vector3& velocity) override;

    // From stopped: a new channel, played from the start; from paused: resumes.
    void Play() override;
    void Stop() override;
    void Pause() override;

    // The latest channel's length in bytes (the largest 64-bit value before the first Play).
    uint64_t Length();
    double LengthSeconds();
    // Has no effect: pitch is an attribute only tempo channels have.
    void SetPitch(float pitch);
    // Position as a fraction of the length (0 start, 1 end); values outside are clamped.
    void SetSoundPositionDouble(double fraction);
    double GetSoundPositionDouble();
    void SetSoundPositionByte(uint64_t byte);
    uint64_t GetSoundPositionByte();
    void SetSoundPositionSecond(double seconds);
    double GetSoundPositionSecond();

    uint32_t Channel() const { return channel_; }
    unsigned MaxPlaybacks() const { return maxPlaybacks_; }

private:
    friend class AudioManager;

    explicit Sound(unsigned maxPlaybacks) : maxPlaybacks_(maxPlaybacks) {}

    using Audio::load_;   // the loader by path stays visible beside the override
    bool load_(const char* data, unsigned size) override;
    void unload_() override;
    uint32_t sample_() const { return sampleCell_ != nullptr ? *sampleCell_ : 0; }

    uint32_t* sampleCell_ = nullptr;   // owned by the cached sound of the path, shared by copies
    uint32_t channel_ = 0;             // the latest playback's channel; 0 before the first
    unsigned maxPlaybacks_ = 1;
};

}  // namespace Talvek
