#include "tools/bakers/SoundBaker.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Random.h"
#include "platform/audio/AudioEncoder.h"

namespace Talvek::Bake {
namespace {

constexpr float MAX_DURATION = 600.0f;

// Where a layer sounds and how it fades in and out.
struct Span {
    float start = 0.0f;
    float length = -1.0f;   // to the end of the sound
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};

bool readSpan(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, float duration,
              Span& span) {
    if (!source.Number(node, at, "Start", span.start) || !source.Number(node, at, "Length", span.length) ||
        !source.Number(node, at, "FadeIn", span.fadeIn) || !source.Number(node, at, "FadeOut", span.fadeOut)) {
        return false;
    }
    if (span.start < 0.0f || span.start > duration) {
        return source.Fail(BakeSource::Key(at, "Start"), "must lie within the duration");
    }
    if (span.length < 0.0f) {
        span.length = duration - span.start;
    }
    if (span.fadeIn < 0.0f || span.fadeOut < 0.0f) {
        return source.Fail(BakeSource::Key(at, "FadeIn"), "fades must not be negative");
    }
    return true;
}

// The span's gain at time t: 0 outside, rising through the fade-in, falling through the fade-out.
float envelope(const Span& span, float t) {
    const float local = t - span.start;
    if (local < 0.0f || local >= span.length) {
        return 0.0f;
    }
    float gain = 1.0f;
    if (span.fadeIn > 0.0f && local < span.fadeIn) {
        gain = local / span.fadeIn;
    }
    const float left = span.length - local;
    if (span.fadeOut > 0.0f && left < span.fadeOut) {
        gain = std::min(gain, left / span.fadeOut);
    }
    return gain;
}

bool amplitude(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, float& out) {
    if (!source.Number(node, at, "Amplitude", out, true)) {
        return false;
    }
    return out >= 0.0f && out <= 1.0f ? true : source.Fail(BakeSource::Key(at, "Amplitude"), "must be 0 to 1");
}

bool frequency(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, uint32_t rate,
               float& out) {
    if (!source.Number(node, at, "Frequency", out, true)) {
        return false;
    }
    return out > 0.0f && out < static_cast<float>(rate) / 2.0f
               ? true
               : source.Fail(BakeSource::Key(at, "Frequency"), "must be above 0 and below half the rate");
}

// Adds a mono signal to every channel.
template <class Signal>
void mix(SynthesisedSound& out, const Span& span, float gain, Signal signal) {
    const size_t count = out.frames.size() / out.channels;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(out.rate);
        const float e = envelope(span, t);
        const float value = e > 0.0f ? gain * e * signal(i, t) : 0.0f;
        for (uint32_t c = 0; c < out.channels; ++c) {
            out.frames[i * out.channels + c] += value;
        }
    }
}

bool tones(const BakeSource& source, float duration, SynthesisedSound& out) {
    std::vector<const FileObjectSubNode*> items;
    if (!source.Objects(source.Root(), "", "Tones", items)) {
        return false;
    }
    for (size_t n = 0; n < items.size(); ++n) {
        const std::string at = BakeSource::Item("", "Tones", n);
        float hertz = 0.0f;
        float gain = 0.0f;
        Span span;
        if (!frequency(source, *items[n], at, out.rate, hertz) || !amplitude(source, *items[n], at, gain) ||
            !readSpan(source, *items[n], at, duration, span)) {
            return false;
        }
        const double step = 2.0 * M_PI * hertz / out.rate;
        mix(out, span, gain, [step](size_t i, float) { return static_cast<float>(std::sin(step * static_cast<double>(i))); });
    }
    return true;
}

bool noise(const BakeSource& source, float duration, SynthesisedSound& out) {
    std::vector<const FileObjectSubNode*> items;
    if (!source.Objects(source.Root(), "", "Noise", items)) {
        return false;
    }
    for (size_t n = 0; n < items.size(); ++n) {
        const std::string at = BakeSource::Item("", "Noise", n);
        float gain = 0.0f;
        float cutoff = 0.0f;   // 0: white
        Span span;
        if (!amplitude(source, *items[n], at, gain) || !source.Number(*items[n], at, "Cutoff", cutoff) ||
            !readSpan(source, *items[n], at, duration, span)) {
            return false;
        }
        if (cutoff < 0.0f) {
            return source.Fail(BakeSource::Key(at, "Cutoff"), "must not be negative");
        }
        // A one-pole low-pass; its output is scaled back towards the white noise's level.
        const float k = cutoff > 0.0f ? 1.0f - std::exp(-2.0f * static_cast<float>(M_PI) * cutoff / out.rate) : 1.0f;
        const float makeUp = 1.0f / std::sqrt(k / (2.0f - k));
        float state = 0.0f;
        mix(out, span, gain, [&](size_t, float) {
            const float white = static_cast<float>(Random::Shared().Next()) / Random::MAX * 2.0f - 1.0f;
            state += k * (white - state);
            return std::clamp(state * makeUp * 0.5f, -1.0f, 1.0f);
        });
    }
    return true;
}

bool clicks(const BakeSource& source, float duration, SynthesisedSound& out) {
    std::vector<const FileObjectSubNode*> items;
    if (!source.Objects(source.Root(), "", "Clicks", items)) {
        return false;
    }
    for (size_t n = 0; n < items.size(); ++n) {
        const std::string at = BakeSource::Item("", "Clicks", n);
        float tempo = 0.0f;
        float hertz = 0.0f;
        float gain = 0.0f;
        float decay = 0.05f;
        Span span;
        if (!source.Number(*items[n], at, "Tempo", tempo, true) || !frequency(source, *items[n], at, out.rate, hertz) ||
            !amplitude(source, *items[n], at, gain) || !source.Number(*items[n], at, "Decay", decay) ||
            !readSpan(source, *items[n], at, duration, span)) {
            return false;
        }
        if (tempo <= 0.0f || tempo > 1000.0f) {
            return source.Fail(BakeSource::Key(at, "Tempo"), "must be above 0 and at most 1000 beats a minute");
        }
        if (decay <= 0.0f) {
            return source.Fail(BakeSource::Key(at, "Decay"), "must be above 0");
        }
        const float beat = 60.0f / tempo;
        mix(out, span, gain, [&](size_t, float t) {
            const float since = std::fmod(t - span.start, beat);
            return std::exp(-since / decay) * std::sin(2.0f * static_cast<float>(M_PI) * hertz * since);
        });
    }
    return true;
}

}  // namespace

bool SynthesiseSound(const BakeSource& source, SynthesisedSound& out) {
    float duration = 0.0f;
    uint32_t seed = 1;
    if (!source.Number(source.Root(), "", "Duration", duration, true) ||
        !source.Unsigned(source.Root(), "", "Channels", out.channels) ||
        !source.Unsigned(source.Root(), "", "Rate", out.rate) || !source.Unsigned(source.Root(), "", "Seed", seed)) {
        return false;
    }
    if (!(duration > 0.0f && duration <= MAX_DURATION)) {
        return source.Fail("Duration", "must be above 0 and at most 600 seconds");
    }
    if (out.channels != 1 && out.channels != 2) {
        return source.Fail("Channels", "must be 1 or 2");
    }
    if (out.rate < 8000 || out.rate > 96000) {
        return source.Fail("Rate", "must be 8000 to 96000");
    }
    // The noise is the same at every bake.
    Random::Shared().Seed(seed);
    out.frames.assign(static_cast<size_t>(duration * static_cast<float>(out.rate)) * out.channels, 0.0f);
    if (!tones(source, duration, out) || !noise(source, duration, out) || !clicks(source, duration, out)) {
        return false;
    }
    for (float& sample : out.frames) {
        sample = std::clamp(sample, -1.0f, 1.0f);
    }
    return true;
}

bool EncodeSound(const SynthesisedSound& sound, const std::string& outputPath, std::vector<uint8_t>& file) {
    auto endsWith = [&](const char* tail) {
        const std::string t(tail);
        return outputPath.size() >= t.size() && outputPath.compare(outputPath.size() - t.size(), t.size(), t) == 0;
    };
    if (endsWith(".wav")) {
        file = Platform::AudioEncoder::Wav(sound.frames, sound.channels, sound.rate);
    } else if (endsWith(".ogg")) {
        file = Platform::AudioEncoder::Encode("ogg", "libvorbis", sound.frames, sound.channels, sound.rate);
    } else {
        Log::Error("%s: a sound is written as .wav or .ogg", outputPath.c_str());
        return false;
    }
    if (file.empty()) {
        Log::Error("%s: the sound could not be encoded", outputPath.c_str());
        return false;
    }
    return true;
}

}  // namespace Talvek::Bake
