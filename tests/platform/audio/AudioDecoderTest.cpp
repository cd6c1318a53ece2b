#include "platform/audio/AudioDecoder.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/support/AudioMedia.h"

namespace Talvek::Platform {
namespace {

using Test::Encode;
using Test::MakeWav;
using Test::Sine;

constexpr uint32_t rate = 44100;

float peak(const std::vector<float>& frames, size_t from, size_t to) {
    float p = 0.0f;
    for (size_t i = from; i < to && i < frames.size(); ++i) {
        p = std::max(p, std::fabs(frames[i]));
    }
    return p;
}

// Sign changes per second of the first channel: twice the frequency of a sine.
double crossingsPerSecond(const std::vector<float>& frames, uint32_t channels) {
    size_t count = frames.size() / channels;
    int crossings = 0;
    for (size_t i = 1; i < count; ++i) {
        if ((frames[(i - 1) * channels] < 0.0f) != (frames[i * channels] < 0.0f)) {
            ++crossings;
        }
    }
    return crossings * static_cast<double>(rate) / static_cast<double>(count);
}

struct FormatCase {
    const char* name;
    const char* container;   // null: WAV written by hand
    const char* encoder;
    uint32_t channels;
    uint32_t sourceRate;
    uint32_t frameSlack;     // encoder padding the container may keep
};

class AudioDecoderFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AudioDecoderFormatTest, DecodesToTheFixedRateWithTheFilesChannels) {
    const FormatCase& c = GetParam();
    std::vector<float> pcm = Sine(c.sourceRate, c.channels, 440.0, c.sourceRate, 0.5f);
    std::vector<uint8_t> file = c.container == nullptr ? MakeWav(pcm, c.channels, c.sourceRate)
                                                       : Encode(c.container, c.encoder, pcm, c.channels, c.sourceRate);
    ASSERT_FALSE(file.empty()) << "encoder " << c.encoder << " is missing";

    std::vector<float> out;
    uint32_t channels = 0;
    std::string error;
    ASSERT_TRUE(AudioDecoder::DecodeAll(file.data(), file.size(), rate, 0, out, channels, error)) << error;
    EXPECT_EQ(channels, c.channels);
    double frames = static_cast<double>(out.size() / channels);
    EXPECT_NEAR(frames, rate, c.frameSlack);
    EXPECT_NEAR(peak(out, out.size() / 4, out.size() * 3 / 4), 0.5f, 0.03f);
    EXPECT_NEAR(crossingsPerSecond(out, channels), 880.0, 8.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioDecoderFormatTest,
                         ::testing::Values(FormatCase{"WavStereo", nullptr, "", 2, 44100, 0},
                                           FormatCase{"WavMono22k", nullptr, "", 1, 22050, 2},
                                           FormatCase{"OggStereo", "ogg", "libvorbis", 2, 44100, 256},
                                           FormatCase{"Mp3Mono", "mp3", "libmp3lame", 1, 44100, 2400}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AudioDecoderTest, DownmixesForOneChannelOutput) {
    std::vector<float> pcm = Sine(4410, 2, 440.0, rate, 0.5f);
    std::vector<uint8_t> wav = MakeWav(pcm, 2, rate);
    std::vector<float> out;
    uint32_t channels = 0;
    std::string error;
    ASSERT_TRUE(AudioDecoder::DecodeAll(wav.data(), wav.size(), rate, 1, out, channels, error));
    EXPECT_EQ(channels, 1u);
    EXPECT_EQ(out.size(), 4410u);
}

TEST(AudioDecoderTest, SeekLandsOnTheFrameAskedFor) {
    // A ramp makes every frame's value name its index.
    std::vector<float> ramp(20000);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<float>(i % 20000) / 40000.0f;
    }
    std::vector<uint8_t> wav = MakeWav(ramp, 1, rate);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.Open(wav.data(), wav.size(), rate, 0));
    EXPECT_EQ(decoder.LengthFrames(), 20000u);
    float first[16];
    ASSERT_EQ(decoder.Read(first, 16), 16u);
    for (uint64_t target : {12345u, 3u, 0u, 19990u}) {
        ASSERT_TRUE(decoder.Seek(target));
        float value = 0.0f;
        ASSERT_EQ(decoder.Read(&value, 1), 1u);
        EXPECT_NEAR(value, target / 40000.0f, 1.0f / 32767.0f) << "seek to " << target;
    }
    float rest[32];
    EXPECT_EQ(decoder.Read(rest, 32), 9u);
    EXPECT_TRUE(decoder.AtEnd());
}

TEST(AudioDecoderTest, LossySeekLandsNearTheFrame) {
    // A 441 Hz tone whose amplitude grows with time: the peak just after a seek tells where
    // the decoder landed. MP3 needs decoding ahead of the target (its bit reservoir), and
    // without a header naming the encoder delay it lands a frame or two early.
    const uint32_t frames = 2 * rate;
    std::vector<float> pcm(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        pcm[i] = 0.9f * static_cast<float>(i) / frames * std::sin(static_cast<float>(2.0 * M_PI * 441.0 * i / rate));
    }
    struct Lossy {
        const char* container;
        const char* encoder;
        float tolerance;
    };
    for (const Lossy& c : {Lossy{"ogg", "libvorbis", 0.01f}, Lossy{"mp3", "libmp3lame", 0.04f}}) {
        std::vector<uint8_t> file = Encode(c.container, c.encoder, pcm, 1, rate);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.Open(file.data(), file.size(), rate, 0)) << c.container;
        for (uint64_t target : {44100u, 22050u, 66150u}) {
            ASSERT_TRUE(decoder.Seek(target));
            std::vector<float> out(441);
            ASSERT_EQ(decoder.Read(out.data(), 441), 441u);
            float expected = 0.9f * static_cast<float>(target + 441) / frames;
            EXPECT_NEAR(peak(out, 0, out.size()), expected, c.tolerance) << c.container << " seek to " << target;
        }
    }
}

TEST(AudioDecoderTest, BadFilesFailWithAMessageOrEndEarly) {
    std::vector<float> pcm = Sine(44100, 2, 440.0, rate, 0.5f);
    std::vector<uint8_t> wav = MakeWav(pcm, 2, rate);
    std::vector<uint8_t> ogg = Encode("ogg", "libvorbis", pcm, 2, rate);
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<uint8_t>(i * 7919 >> 3);
    }
    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Bad> failing = {{"empty", {}},
                                {"garbage", garbage},
                                {"wav header cut", std::vector<uint8_t>(wav.begin(), wav.begin() + 20)},
                                {"ogg header cut", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 30)}};
    for (const Bad& bad : failing) {
        std::vector<float> out;
        uint32_t channels = 0;
        std::string error;
        EXPECT_FALSE(AudioDecoder::DecodeAll(bad.bytes.data(), bad.bytes.size(), rate, 0, out, channels, error)) << bad.name;
        EXPECT_FALSE(error.empty()) << bad.name;
    }
    // Cut in the middle of the data: a WAV decodes what is there; an Ogg file may be refused
    // (its demuxer reads the last page first) but never decodes more than it holds.
    for (const std::vector<uint8_t>* whole : {&wav, &ogg}) {
        std::vector<uint8_t> half(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(whole->size() / 2));
        std::vector<float> out;
        uint32_t channels = 0;
        std::string error;
        bool decoded = AudioDecoder::DecodeAll(half.data(), half.size(), rate, 0, out, channels, error);
        if (whole == &wav) {
            ASSERT_TRUE(decoded) << error;
            EXPECT_EQ(out.size() / channels, (half.size() - 44) / 4);   // whole frames after the header
        } else if (decoded) {
            EXPECT_LT(out.size() / channels, 44100u);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
}  // namespace Talvek::Platform
