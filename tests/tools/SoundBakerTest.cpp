#include "tools/bakers/SoundBaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ToolRun.h"

namespace Talvek::Bake {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("talvek-sound-" + std::to_string(getpid()) + "-" + name);
}

// The sound a YAML text describes; empty frames when it is refused.
SynthesisedSound synthesise(const std::string& yaml) {
    const fs::path path = scratch("source.snd.yml");
    std::string indented = "Sound:\n";
    size_t from = 0;
    while (from < yaml.size()) {
        const size_t end = yaml.find('\n', from);
        indented += "  " + yaml.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
        from = end == std::string::npos ? yaml.size() : end + 1;
    }
    std::ofstream(path) << indented;
    BakeSource source;
    SynthesisedSound sound;
    if (!source.Open(path.string()) || !SynthesiseSound(source, sound)) {
        sound.frames.clear();
    }
    fs::remove(path);
    return sound;
}

// The largest magnitude of the first channel between two times.
float peak(const SynthesisedSound& sound, float from, float to) {
    float best = 0.0f;
    const auto first = static_cast<size_t>(from * static_cast<float>(sound.rate));
    const auto last = std::min(static_cast<size_t>(to * static_cast<float>(sound.rate)), sound.frames.size() / sound.channels);
    for (size_t i = first; i < last; ++i) {
        best = std::max(best, std::fabs(sound.frames[i * sound.channels]));
    }
    return best;
}

TEST(SoundBakerTest, TonesStartAndFadeWhereTheyAreTold) {
    const SynthesisedSound sound = synthesise(
        "Duration: 3\nChannels: 2\nTones:\n  - {Frequency: 600, Amplitude: 0.4, Start: 0.5, FadeIn: 1, FadeOut: 0.5}\n");
    ASSERT_EQ(sound.frames.size(), 3u * 44100u * 2u);
    EXPECT_EQ(sound.channels, 2u);
    EXPECT_EQ(peak(sound, 0.0f, 0.5f), 0.0f);
    EXPECT_NEAR(peak(sound, 0.99f, 1.01f), 0.2f, 0.01f);   // half-way up the fade-in
    EXPECT_NEAR(peak(sound, 1.6f, 2.4f), 0.4f, 0.005f);
    EXPECT_NEAR(peak(sound, 2.7f, 2.8f), 0.24f, 0.02f);    // falling towards the end
    for (size_t i = 0; i < sound.frames.size(); i += 2) {
        ASSERT_EQ(sound.frames[i], sound.frames[i + 1]) << "every channel carries the mix";
    }
}

TEST(SoundBakerTest, ClicksFallOnTheBeatAndNoiseRepeatsAtEveryBake) {
    const SynthesisedSound clicks =
        synthesise("Duration: 2\nClicks:\n  - {Tempo: 120, Frequency: 2000, Amplitude: 0.5, Decay: 0.01}\n");
    for (float beat : {0.0f, 0.5f, 1.0f, 1.5f}) {
        EXPECT_GT(peak(clicks, beat, beat + 0.01f), 0.3f) << beat;
        EXPECT_LT(peak(clicks, beat + 0.2f, beat + 0.45f), 0.01f) << beat;
    }
    const std::string noisy = "Duration: 1\nSeed: 3\nNoise:\n  - {Amplitude: 0.5, Cutoff: 500}\n";
    const SynthesisedSound a = synthesise(noisy);
    const SynthesisedSound b = synthesise(noisy);
    ASSERT_FALSE(a.frames.empty());
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_GT(peak(a, 0.0f, 1.0f), 0.05f);
    EXPECT_LE(peak(a, 0.0f, 1.0f), 1.0f);
}

TEST(SoundBakerTest, SourceErrorsNameTheKey) {
    struct Case {
        const char* yaml;
        const char* key;
    };
    const Case cases[] = {
        {"Channels: 1\n", "Duration: is missing"},
        {"Duration: 0\n", "Duration: must be above 0"},
        {"Duration: 1\nChannels: 3\n", "Channels: must be 1 or 2"},
        {"Duration: 1\nTones:\n  - {Frequency: 0, Amplitude: 0.5}\n", "Tones[0].Frequency: must be above 0"},
        {"Duration: 1\nTones:\n  - {Frequency: 30000, Amplitude: 0.5}\n", "Tones[0].Frequency"},
        {"Duration: 1\nTones:\n  - {Frequency: 440, Amplitude: 2}\n", "Tones[0].Amplitude: must be 0 to 1"},
        {"Duration: 1\nTones:\n  - {Frequency: 440}\n", "Tones[0].Amplitude: is missing"},
        {"Duration: 1\nTones:\n  - {Frequency: 440, Amplitude: 0.5, Start: 2}\n", "Tones[0].Start"},
        {"Duration: 1\nClicks:\n  - {Tempo: 0, Frequency: 440, Amplitude: 0.5}\n", "Clicks[0].Tempo"},
        {"Duration: 1\nNoise:\n  - {Amplitude: 0.5, Cutoff: -1}\n", "Noise[0].Cutoff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaml);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(synthesise(c.yaml).frames.empty());
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.key), std::string::npos) << log;
    }
}

TEST(SoundBakerTest, ToolWritesWavOrOggByTheOutputsExtension) {
    const fs::path source = scratch("tone.snd.yml");
    std::ofstream(source) << "Sound:\n  Duration: 0.5\n  Tones:\n    - {Frequency: 440, Amplitude: 0.5}\n";
    struct Case {
        const char* output;
        int status;
        const char* magic;
    };
    const Case cases[] = {{"tone.wav", 0, "RIFF"}, {"tone.ogg", 0, "OggS"}, {"tone.mp4", 1, ""}};
    for (const Case& c : cases) {
        const fs::path output = scratch(c.output);
        std::string errors;
        EXPECT_EQ(Talvek::Test::RunTool("talvek-bake", {"sound", source.string(), output.string()}, errors), c.status)
            << c.output << ": " << errors;
        if (c.status == 0) {
            std::string head(4, '\0');
            std::ifstream(output, std::ios::binary).read(head.data(), 4);
            EXPECT_EQ(head, c.magic) << c.output;
        }
        fs::remove(output);
    }
    fs::remove(source);
}

}  // namespace
}  // namespace Talvek::Bake
