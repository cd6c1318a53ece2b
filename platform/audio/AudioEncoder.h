// Writes interleaved float frames as sound files: 16-bit PCM WAV by hand, and compressed
// containers (Ogg Vorbis) with the FFmpeg libraries' encoders, so that no FFmpeg header
// reaches the callers (the sound baker, tests). Stateless; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace Talvek::Platform {

class AudioEncoder {
public:
    // A 16-bit PCM WAV file; samples outside -1..1 are clipped.
    static std::vector<uint8_t> Wav(const std::vector<float>& frames, uint32_t channels, uint32_t rate);
    // The frames encoded by an FFmpeg encoder ("libvorbis", "libmp3lame") into a container
    // ("ogg", "mp3"); empty when the encoder is missing or fails.
    static std::vector<uint8_t> Encode(const char* container, const char* encoderName, const std::vector<float>& frames,
                                       uint32_t channels, uint32_t rate);
};

}  // namespace Talvek::Platform
