// Decodes an audio file held in memory (WAV, Ogg Vorbis, MP3 and whatever else the FFmpeg
// libraries read) into 32-bit float frames at a fixed rate and channel count, so that every
// channel of the audio layer has one known frame size and byte positions stay consistent.
// The caller keeps the file's bytes alive for the decoder's lifetime. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace Talvek::Platform {

class AudioDecoder {
public:
    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens the file's first audio stream for output at the given rate with 1 or 2 channels
    // (0 keeps the file's own count, capped at 2). False with Message() set on a file that is
    // not audio, is cut short in its header or has no decoder.
    bool Open(const void* data, uint64_t size, uint32_t frequency, uint32_t channels);

    // Decodes up to `frames` interleaved frames into `out`; fewer only at the end of the
    // stream (0 once it is exhausted). A damaged packet ends the stream early.
    uint32_t Read(float* out, uint32_t frames);
    // Moves to an output frame; the next Read starts there (as closely as the container's
    // timestamps allow). False when the container cannot seek.
    bool Seek(uint64_t frame);

    // The output frame count: exact once the end was reached, the container's estimate before.
    uint64_t LengthFrames() const { return lengthFrames_; }
    bool AtEnd() const { return ended_ && pendingFrames_() == 0; }
    uint32_t Channels() const { return channels_; }
    uint32_t SourceChannels() const { return sourceChannels_; }
    const std::string& Message() const { return error_; }

    // Decodes a whole file; false with `error` set when it cannot be opened or holds no audio.
    static bool DecodeAll(const void* data, uint64_t size, uint32_t frequency, uint32_t channels,
                          std::vector<float>& out, uint32_t& outChannels, std::string& error);

private:
    bool fail_(const std::string& what);
    void close_();
    // Decodes at least one more frame into the pending buffer; false at the end.
    bool decodeMore_();
    bool convert_(const AVFrame* frame);
    uint64_t pendingFrames_() const { return (pending_.size() - pendingRead_) / channels_; }

    static int readPacket_(void* opaque, uint8_t* buffer, int size);
    static int64_t seekTo_(void* opaque, int64_t offset, int whence);

    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t cursor_ = 0;

    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int streamIndex_ = -1;

    uint32_t frequency_ = 0;
    uint32_t channels_ = 0;
    uint32_t sourceChannels_ = 0;
    uint64_t lengthFrames_ = 0;
    bool ended_ = false;        // demuxer and codec drained
    bool flushed_ = false;      // null packet sent to the codec
    uint64_t skipTo_ = 0;       // after a seek: output frames before this are dropped
    bool placePending_ = false; // after a seek: the next decoded frame fixes the position
    uint64_t decodedFrame_ = 0; // output frame index of the end of `pending_`

    std::vector<float> pending_;    // converted interleaved frames not yet read
    size_t pendingRead_ = 0;
    std::string error_;
};

}  // namespace Talvek::Platform
