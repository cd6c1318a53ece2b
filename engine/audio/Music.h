// A track played from a stream that decodes an in-memory copy of its file. All copies of one
// path share the stream: playing, stopping or setting the volume of one acts on what the
// others play, while each keeps its own state. A track plays once and ends. Made by
// AudioManager::LoadMusic; lengths and positions are bytes of the decoded format.
#pragma once

#include "engine/audio/Audio.h"

namespace Talvek {

class Music : public Audio {
public:
    Music(const Music&) = default;
    Music& operator=(const Music&) = default;
    ~Music() override = default;

    using Audio::Position;
    using Audio::Orientation;
    using Audio::Velocity;
    using Audio::Volume;
    using Audio::Pan;

    // Sets the stream volume to `volume`; the stored volume is the music volume × `volume`.
    void Volume(float volume) override;
    // The stream's volume divided by the music volume (0 while the music volume is 0).
    float Volume();
    void Pan(float pan) override;
    bool IsPlaying() override;
    void Position(const Vector3& position) override;
    void Orientation(const Vector3& orientation) override;
    void Velocity(const Vector3& velocity) override;

    // From stopped or paused: plays the stream from the beginning.
    void Play() override;
    void Stop() override;
    void Pause() override;

    uint64_t TrackLength();
    double TrackLengthSeconds();
    // Position as a fraction of the length (0 start, 1 end); values outside are clamped.
    void SetTrackPositionDouble(double fraction);
    double GetTrackPositionDouble();
    void SetTrackPositionByte(uint64_t byte);
    uint64_t GetTrackPositionByte();
    void SetTrackPositionSecond(double seconds);
    double GetTrackPositionSecond();

    uint32_t Stream() const { return streamCell_ != nullptr ? *streamCell_ : 0; }

private:
    friend class AudioManager;

    Music() = default;

    using Audio::load_;   // the loader by path stays visible beside the override
    bool load_(const char* data, unsigned size) override;
    void unload_() override;

    uint32_t* streamCell_ = nullptr;   // owned by the cached music of the path, shared by copies
    char* memory_ = nullptr;           // the file's bytes the stream decodes, owned likewise
};

}  // namespace Talvek
