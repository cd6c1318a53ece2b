// Synthesises a sound from a readable description: a duration, a channel count and the
// layers mixed into it (tones with frequency, amplitude, start and fades; low-pass filtered
// noise; clicks at a tempo). The demo's sounds and music are made this way at build time.
// The source holds one "Sound" mapping: Duration (seconds), Channels (1 or 2), Rate (Hz),
// Seed (of the noise) and the lists Tones, Noise and Clicks; every layer may give Start,
// Length, FadeIn and FadeOut. Written as a WAV file or, for a ".ogg" output, as Ogg Vorbis
// through the platform encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bakers/BakeSource.h"

namespace Talvek::Bake {

struct SynthesisedSound {
    uint32_t channels = 1;
    uint32_t rate = 44100;
    std::vector<float> frames;   // interleaved, -1..1
};

// The sound a source describes; false (logged with the file and the key) on a bad source.
bool SynthesiseSound(const BakeSource& source, SynthesisedSound& out);
// The sound file for an output path by its extension (".wav" or ".ogg"); false (logged) for
// another extension or when the encoder fails.
bool EncodeSound(const SynthesisedSound& sound, const std::string& outputPath, std::vector<uint8_t>& file);

}  // namespace Talvek::Bake
