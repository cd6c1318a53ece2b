// Reads a video file from a plain folder with the FFmpeg libraries: demultiplexes it into a
// queue of picture packets and a queue of sound packets, decodes pictures into RGBA at the size
// fixed when the file was opened, and sound into interleaved stereo float frames at 44,100 Hz.
// Only the opened file itself is read: no other protocol, file or address a container names.
// Owned by one clip; one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace Talvek::Platform {

class VideoDecoder {
public:
    static constexpr uint32_t SoundRate = 44100;
    static constexpr uint32_t SoundChannels = 2;
    static constexpr uint32_t MaxSize = 16384;   // widest or tallest picture accepted

    enum class Read { Video, Audio, Other, End };

    VideoDecoder() = default;
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens a file by its real path. False with Message() naming the file when it cannot be
    // read, holds no video stream, has no decoder or a picture size of 0 or beyond MaxSize.
    [[nodiscard]] bool Open(const std::string& path);
    // Releases the queues, decoders, converters and the file; safe to call twice.
    void Close();

    bool HasAudio() const { return audio_ != nullptr; }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    // Pictures per second: the stream's average rate, else its real rate, else 25.
    double FrameRate() const { return frameRate_; }

    // Demultiplexes one packet into its queue; End once the file is exhausted (or damaged).
    Read ReadPacket();
    bool DemuxEnded() const { return demuxEnded_; }
    size_t QueuedVideo() const { return videoQueue_.size(); }
    size_t QueuedAudio() const { return audioQueue_.size(); }

    // Decodes every queued sound packet (and, once the file ended, the decoder's tail),
    // appending interleaved stereo float frames to `out`.
    void DecodeAudio(std::vector<float>& out);
    // Decodes the next picture from the queued packets into `rgba` (Height() rows of `pitch`
    // bytes, pitch >= Width() * 4). False when the queue holds no more picture yet, or none
    // at all once the decoder was drained at the end of the file.
    bool NextPicture(uint8_t* rgba, uint32_t pitch);
    // The file ended and the picture decoder gave up its last picture.
    bool PicturesEnded() const { return videoDrained_; }

    const std::string& Message() const { return error_; }

private:
    bool fail_(const std::string& what);
    bool openDecoder_(int stream, AVCodecContext*& context);

    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* resampler_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::deque<AVPacket*> videoQueue_;
    std::deque<AVPacket*> audioQueue_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    double frameRate_ = 25.0;
    bool demuxEnded_ = false;
    bool videoFlushed_ = false;
    bool videoDrained_ = false;
    bool audioFlushed_ = false;
    std::string error_;
};

}  // namespace Talvek::Platform
