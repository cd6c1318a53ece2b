// Test audio made in memory: sine waves, and WAV, Ogg Vorbis and MP3 files written by the
// platform layer's encoder.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/AudioEncoder.h"

namespace Talvek::Test {

// Interleaved float frames of a sine; every channel carries the same wave.
inline std::vector<float> Sine(uint32_t frames, uint32_t channels, double hertz, uint32_t rate, float amplitude) {
    std::vector<float> out(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        auto value = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hertz * i / rate));
        for (uint32_t c = 0; c < channels; ++c) {
            out[static_cast<size_t>(i) * channels + c] = value;
        }
    }
    return out;
}

// A 16-bit PCM WAV file of interleaved float frames.
inline std::vector<uint8_t> MakeWav(const std::vector<float>& frames, uint32_t channels, uint32_t rate) {
    return Platform::AudioEncoder::Wav(frames, channels, rate);
}

// Encodes interleaved float frames with an FFmpeg encoder ("libvorbis", "libmp3lame") into a
// container ("ogg", "mp3"); empty when the encoder is missing.
inline std::vector<uint8_t> Encode(const char* container, const char* encoderName, const std::vector<float>& frames,
                                   uint32_t channels, uint32_t rate) {
    return Platform::AudioEncoder::Encode(container, encoderName, frames, channels, rate);
}

}  // namespace Talvek::Test
