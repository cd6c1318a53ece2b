// A video clip: its pictures decoded into an RGBA pixel buffer of its own, its sound played
// through a push stream of the audio device whose position is the clip's clock, so that the
// buffer always shows the picture due at the sound's position. Made and owned by whoever plays
// it (VideoClipSystem, tests); main thread or one worker at a time, never two at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace Talvek {

namespace Platform {
class VideoDecoder;
}

// What every clip offers; the base plays nothing.
class VideoClipBase {
public:
    enum class PlaybackState : uint8_t { Stopped = 0, Paused = 1, Playing = 2 };

    virtual ~VideoClipBase() = default;

    float TimeElapsed() const { return timeElapsed_; }
    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }
    float Fps() const { return fps_; }
    PlaybackState State() const { return state_; }

    // Opens the clip at a path of the data locations; the base refuses every path.
    [[nodiscard]] virtual bool Load(const std::string& path);
    virtual void Unload() {}
    virtual void Play() {}
    virtual void Pause() {}
    virtual void Stop() {}
    virtual void Seek(float) {}
    virtual void Update(float) {}
    // Copies Width() × Height() × 4 bytes of the newest picture, rows without padding.
    virtual void ExtractFrame(unsigned char*) {}

protected:
    void TimeElapsed(float value) { timeElapsed_ = value; }
    void Width(unsigned value) { width_ = value; }
    void Height(unsigned value) { height_ = value; }
    void Fps(float value) { fps_ = value; }
    void State(PlaybackState value) { state_ = value; }

private:
    float timeElapsed_ = 0.0f;
    unsigned width_ = 0;
    unsigned height_ = 0;
    float fps_ = 0.0f;
    PlaybackState state_ = PlaybackState::Stopped;
};

class VideoClip : public VideoClipBase {
public:
    static constexpr double BytesPerSecond = 44100.0 * 2 * 4;   // stereo float frames at 44.1 kHz
    static constexpr double SoundAhead = 0.2;                  // seconds of sound kept queued ahead
    static constexpr int MaxReadsPerUpdate = 64;

    VideoClip();
    ~VideoClip() override;
    VideoClip(const VideoClip&) = delete;
    VideoClip& operator=(const VideoClip&) = delete;

    // Opens the file found in the data locations (plain folders only), its decoders, the pixel
    // buffer and, when it has sound, a 44.1 kHz stereo float push stream. False, with the file
    // named in the log, for a missing file, a directory, or a file that is not a playable video.
    [[nodiscard]] bool Load(const std::string& path) override;
    // Releases the decoder, the stream and the pixel buffer.
    void Unload() override;
    // Plays (continuing where the sound was) unless already playing.
    void Play() override;
    // Pauses the sound, and with it the clock, unless already paused.
    void Pause() override;
    // Marks the clip stopped; sound and decoding carry on as they were.
    void Stop() override;
    // Reads packets, sends all decoded sound to the stream and decodes pictures up to the one
    // due at the sound's position (every packet as it comes for a clip without sound).
    void Update(float dt) override;
    void ExtractFrame(unsigned char* destination) override;

    // Pictures decoded since Load.
    uint64_t PicturesDecoded() const { return pictures_; }
    bool HasSound() const { return stream_ != 0; }
    // The push stream whose position is the clip's clock; 0 for a clip without sound.
    Platform::AudioDevice::Handle Stream() const { return stream_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

private:
    void processFrame_();
    void pushSound_();

    std::unique_ptr<Platform::VideoDecoder> decoder_;
    Platform::AudioDevice::Handle stream_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<float> sound_;
    uint64_t pictures_ = 0;
    uint64_t bytesQueued_ = 0;   // sound bytes handed to the stream
    double fps_ = 0.0;
    bool loaded_ = false;
};

}  // namespace Talvek
