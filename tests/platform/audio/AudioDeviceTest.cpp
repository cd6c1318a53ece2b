#include "platform/audio/AudioDevice.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/AudioMedia.h"

namespace Talvek::Platform {
namespace {

using Handle = AudioDevice::Handle;
using Error = AudioDevice::Error;
using Config = AudioDevice::Config;
using Attribute = AudioDevice::Attribute;
using Activity = AudioDevice::Activity;
using Vector = AudioDevice::Vector;
using Test::MakeWav;
using Test::Sine;

constexpr uint32_t rate = 44100;

struct Peaks {
    float left = 0.0f;
    float right = 0.0f;
};

// Renders on a loopback device so the mixed output can be measured.
class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AudioDevice::InitLoopback(rate, AudioDevice::Init3D, 32)); }
    void TearDown() override { EXPECT_TRUE(AudioDevice::Free()); }

    static Peaks render(uint32_t frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(AudioDevice::RenderLoopback(out.data(), frames));
        Peaks peaks;
        for (uint32_t i = 0; i < frames; ++i) {
            peaks.left = std::max(peaks.left, std::fabs(out[i * 2]));
            peaks.right = std::max(peaks.right, std::fabs(out[i * 2 + 1]));
        }
        return peaks;
    }

    // A 440 Hz sine at half scale: the peak of a full-volume channel is 0.5.
    static std::vector<uint8_t> sineWav(uint32_t frames, uint32_t channels) {
        return MakeWav(Sine(frames, channels, 440.0, rate, 0.5f), channels, rate);
    }

    static Handle playSample(const std::vector<uint8_t>& file, uint32_t flags = 0) {
        Handle sample = AudioDevice::SampleLoad(file.data(), file.size(), 4, flags);
        EXPECT_NE(sample, 0u);
        Handle channel = AudioDevice::SampleGetChannel(sample);
        EXPECT_NE(channel, 0u);
        EXPECT_TRUE(AudioDevice::ChannelPlay(channel, true));
        return channel;
    }
};

TEST_F(AudioDeviceTest, PlayingSampleSoundsAndStoppedOneIsSilent) {
    Handle channel = playSample(sineWav(rate, 2));
    Peaks playing = render(4096);
    EXPECT_NEAR(playing.left, 0.5f, 0.01f);
    EXPECT_NEAR(playing.right, 0.5f, 0.01f);
    EXPECT_EQ(AudioDevice::ChannelIsActive(channel), Activity::Playing);

    EXPECT_TRUE(AudioDevice::ChannelStop(channel));
    Peaks stopped = render(4096);
    EXPECT_EQ(stopped.left, 0.0f);
    EXPECT_EQ(stopped.right, 0.0f);
    EXPECT_EQ(AudioDevice::ChannelIsActive(channel), Activity::Stopped);
}

TEST_F(AudioDeviceTest, VolumeAndPanSetTheChannelGains) {
    struct Case {
        float volume;
        float pan;
        float left;
        float right;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 0.25f, 0.25f},
        {1.0f, -1.0f, 0.5f, 0.0f},
        {1.0f, 1.0f, 0.0f, 0.5f},
        {1.0f, 0.5f, 0.25f, 0.5f},
        {0.5f, -0.5f, 0.25f, 0.125f},
    };
    // A mono sample plays on both sides, so its balance is the whole story.
    std::vector<uint8_t> wav = sineWav(rate, 1);
    for (const Case& c : cases) {
        Handle channel = playSample(wav);
        ASSERT_TRUE(AudioDevice::ChannelSetAttribute(channel, Attribute::Volume, c.volume));
        ASSERT_TRUE(AudioDevice::ChannelSetAttribute(channel, Attribute::Pan, c.pan));
        Peaks peaks = render(4096);
        EXPECT_NEAR(peaks.left, c.left, 0.005f) << "volume " << c.volume << " pan " << c.pan;
        EXPECT_NEAR(peaks.right, c.right, 0.005f) << "volume " << c.volume << " pan " << c.pan;
        AudioDevice::ChannelStop(channel);
    }
    float pan = 0.0f;
    Handle channel = playSample(wav);
    EXPECT_FALSE(AudioDevice::ChannelSetAttribute(channel, Attribute::Pitch, 2.0f));
    EXPECT_EQ(AudioDevice::LastError(), Error::Illegal);
    AudioDevice::ChannelSetAttribute(channel, Attribute::Pan, 7.0f);
    ASSERT_TRUE(AudioDevice::ChannelGetAttribute(channel, Attribute::Pan, &pan));
    EXPECT_EQ(pan, 1.0f);
}

TEST_F(AudioDeviceTest, GlobalSampleVolumeSilencesSamplesButNotStreams) {
    std::vector<uint8_t> wav = sineWav(rate, 1);
    Handle sound = playSample(wav);
    AudioDevice::ChannelSetAttribute(sound, Attribute::Pan, -1.0f);
    Handle music = AudioDevice::StreamCreateMemory(wav.data(), wav.size(), 0);
    ASSERT_NE(music, 0u);
    AudioDevice::ChannelSetAttribute(music, Attribute::Pan, 1.0f);
    ASSERT_TRUE(AudioDevice::ChannelPlay(music, true));

    Peaks both = render(2048);
    EXPECT_NEAR(both.left, 0.5f, 0.01f);
    EXPECT_NEAR(both.right, 0.5f, 0.01f);

    // Applied to the channels already playing, and undone the same way.
    AudioDevice::SetConfig(Config::SampleVolume, 0);
    render(1024);   // the mixer glides into new gains
    Peaks muted = render(2048);
    EXPECT_EQ(muted.left, 0.0f);
    EXPECT_NEAR(muted.right, 0.5f, 0.01f);

    AudioDevice::SetConfig(Config::StreamVolume, 5000);
    AudioDevice::SetConfig(Config::SampleVolume, 10000);
    render(1024);
    Peaks restored = render(2048);
    EXPECT_NEAR(restored.left, 0.5f, 0.01f);
    EXPECT_NEAR(restored.right, 0.25f, 0.01f);
    AudioDevice::SetConfig(Config::StreamVolume, 10000);
    EXPECT_EQ(AudioDevice::GetConfig(Config::StreamVolume), 10000u);
}

TEST_F(AudioDeviceTest, PositionsAdvanceByTheRenderedBytes) {
    std::vector<uint8_t> stereo = sineWav(rate, 2);
    std::vector<uint8_t> mono = sineWav(rate, 1);
    Handle sample = playSample(stereo);
    Handle monoSample = playSample(mono);
    Handle stream = AudioDevice::StreamCreateMemory(stereo.data(), stereo.size(), 0);
    ASSERT_TRUE(AudioDevice::ChannelPlay(stream, true));

    EXPECT_EQ(AudioDevice::ChannelGetLength(sample), uint64_t{rate} * 8);
    EXPECT_EQ(AudioDevice::ChannelGetLength(monoSample), uint64_t{rate} * 4);
    EXPECT_EQ(AudioDevice::ChannelGetLength(stream), uint64_t{rate} * 8);
    EXPECT_DOUBLE_EQ(AudioDevice::ChannelBytes2Seconds(sample, uint64_t{rate} * 8), 1.0);
    EXPECT_DOUBLE_EQ(AudioDevice::ChannelBytes2Seconds(monoSample, uint64_t{rate} * 8), 2.0);
    EXPECT_EQ(AudioDevice::ChannelSeconds2Bytes(sample, 0.5), uint64_t{rate} / 2 * 8);

    // Past several stream buffers, so the queue has been refilled on the way.
    const uint32_t frames = 3 * 4096 + 1000;
    render(frames);
    EXPECT_EQ(AudioDevice::ChannelGetPosition(sample), uint64_t{frames} * 8);
    EXPECT_EQ(AudioDevice::ChannelGetPosition(monoSample), uint64_t{frames} * 4);
    EXPECT_EQ(AudioDevice::ChannelGetPosition(stream), uint64_t{frames} * 8);
}

TEST_F(AudioDeviceTest, SetPositionMovesPlaybackAndPauseHoldsIt) {
    std::vector<uint8_t> wav = sineWav(rate, 2);
    Handle sample = playSample(wav);
    Handle stream = AudioDevice::StreamCreateMemory(wav.data(), wav.size(), 0);
    ASSERT_TRUE(AudioDevice::ChannelPlay(stream, true));
    for (Handle channel : {sample, stream}) {
        ASSERT_TRUE(AudioDevice::ChannelSetPosition(channel, 20000 * 8));
    }
    render(1000);
    for (Handle channel : {sample, stream}) {
        EXPECT_EQ(AudioDevice::ChannelGetPosition(channel), uint64_t{21000} * 8);
        EXPECT_TRUE(AudioDevice::ChannelPause(channel));
    }
    EXPECT_EQ(render(2000).left, 0.0f);
    for (Handle channel : {sample, stream}) {
        EXPECT_EQ(AudioDevice::ChannelIsActive(channel), Activity::Paused);
        EXPECT_EQ(AudioDevice::ChannelGetPosition(channel), uint64_t{21000} * 8);
        EXPECT_FALSE(AudioDevice::ChannelPause(channel));
        EXPECT_TRUE(AudioDevice::ChannelPlay(channel, false));
    }
    render(500);
    for (Handle channel : {sample, stream}) {
        EXPECT_EQ(AudioDevice::ChannelGetPosition(channel), uint64_t{21500} * 8);
        EXPECT_FALSE(AudioDevice::ChannelSetPosition(channel, uint64_t{rate} * 8 + 8));
        EXPECT_EQ(AudioDevice::LastError(), Error::Position);
    }
}

TEST_F(AudioDeviceTest, ChannelsEndAtTheirLength) {
    std::vector<uint8_t> wav = sineWav(5000, 2);
    Handle sample = playSample(wav);
    Handle stream = AudioDevice::StreamCreateMemory(wav.data(), wav.size(), 0);
    ASSERT_TRUE(AudioDevice::ChannelPlay(stream, true));
    render(6000);
    for (Handle channel : {sample, stream}) {
        EXPECT_EQ(AudioDevice::ChannelIsActive(channel), Activity::Stopped);
        EXPECT_EQ(AudioDevice::ChannelGetPosition(channel), AudioDevice::ChannelGetLength(channel));
    }
    EXPECT_EQ(render(1000).left, 0.0f);
    // Played again after the end, a channel starts from the beginning.
    for (Handle channel : {sample, stream}) {
        EXPECT_TRUE(AudioDevice::ChannelPlay(channel, false));
    }
    render(100);
    for (Handle channel : {sample, stream}) {
        EXPECT_EQ(AudioDevice::ChannelGetPosition(channel), uint64_t{100} * 8);
    }
}

TEST_F(AudioDeviceTest, PushStreamCountsConsumedBytesAndRecoversFromUnderrun) {
    Handle stream = AudioDevice::StreamCreatePush(rate, 2, AudioDevice::SampleFloat);
    ASSERT_NE(stream, 0u);
    std::vector<float> block = Sine(2048, 2, 440.0, rate, 0.5f);
    auto blockBytes = static_cast<uint32_t>(block.size() * sizeof(float));
    EXPECT_EQ(AudioDevice::StreamPutData(stream, block.data(), blockBytes), blockBytes);
    ASSERT_TRUE(AudioDevice::ChannelPlay(stream, false));

    EXPECT_NEAR(render(1024).left, 0.5f, 0.01f);
    EXPECT_EQ(AudioDevice::ChannelGetPosition(stream), 1024u * 8);
    render(2048);
    EXPECT_EQ(AudioDevice::ChannelGetPosition(stream), 2048u * 8);
    EXPECT_EQ(AudioDevice::ChannelIsActive(stream), Activity::Stalled);
    EXPECT_EQ(render(1024).left, 0.0f);

    // Data after the stall starts it again; a frame split across two calls is kept whole.
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
    AudioDevice::StreamPutData(stream, bytes, 5);
    AudioDevice::StreamPutData(stream, bytes + 5, blockBytes - 5);
    EXPECT_EQ(AudioDevice::ChannelIsActive(stream), Activity::Playing);
    EXPECT_NEAR(render(1024).left, 0.5f, 0.01f);
    EXPECT_EQ(AudioDevice::ChannelGetPosition(stream), (2048u + 1024u) * 8);
    EXPECT_DOUBLE_EQ(AudioDevice::ChannelBytes2Seconds(stream, 352800), 1.0);

    EXPECT_EQ(AudioDevice::StreamCreatePush(rate, 2, 0), 0u);
    EXPECT_EQ(AudioDevice::LastError(), Error::Format);
}

// A push stream paused while it waits for data holds its position whatever is pushed, and
// plays all of it once resumed.
TEST_F(AudioDeviceTest, PushStreamPausedInAStallHoldsItsPositionUntilResumed) {
    Handle stream = AudioDevice::StreamCreatePush(rate, 2, AudioDevice::SampleFloat);
    ASSERT_NE(stream, 0u);
    std::vector<float> block = Sine(2048, 2, 440.0, rate, 0.5f);
    auto blockBytes = static_cast<uint32_t>(block.size() * sizeof(float));
    AudioDevice::StreamPutData(stream, block.data(), blockBytes);
    ASSERT_TRUE(AudioDevice::ChannelPlay(stream, false));
    render(4096);
    ASSERT_EQ(AudioDevice::ChannelIsActive(stream), Activity::Stalled);

    ASSERT_TRUE(AudioDevice::ChannelPause(stream));
    for (int i = 0; i < 3; ++i) {
        AudioDevice::StreamPutData(stream, block.data(), blockBytes);
        EXPECT_EQ(render(1024).left, 0.0f);
        EXPECT_EQ(AudioDevice::ChannelGetPosition(stream), 2048u * 8) << "push " << i;
    }
    EXPECT_EQ(AudioDevice::ChannelIsActive(stream), Activity::Paused);

    ASSERT_TRUE(AudioDevice::ChannelPlay(stream, false));
    EXPECT_NEAR(render(2048).left, 0.5f, 0.01f);
    EXPECT_EQ(AudioDevice::ChannelGetPosition(stream), (2048u + 2048u) * 8);
    render(8192);
    EXPECT_EQ(AudioDevice::ChannelGetPosition(stream), (2048u + 3 * 2048u) * 8);
}

TEST_F(AudioDeviceTest, ThreeDSourceFollowsTheListenerInTheEnginesFrame) {
    // x is to the right of a listener facing +z; OpenAL's frame has z the other way.
    std::vector<uint8_t> wav = sineWav(rate, 1);
    Vector at{0.0f, 0.0f, 0.0f};
    Vector front{0.0f, 0.0f, 1.0f};
    Vector top{0.0f, 1.0f, 0.0f};
    ASSERT_TRUE(AudioDevice::Set3DPosition(&at, &at, &front, &top));
    ASSERT_TRUE(AudioDevice::Set3DFactors(1.0f, 1.0f, 1.0f));
    Handle channel = playSample(wav, AudioDevice::Sample3D);
    Vector right{3.0f, 0.0f, 0.0f};
    ASSERT_TRUE(AudioDevice::ChannelSet3DPosition(channel, &right, nullptr, nullptr));
    AudioDevice::Apply3D();
    Peaks peaks = render(4096);
    EXPECT_GT(peaks.right, 0.05f);
    EXPECT_LT(peaks.left, peaks.right * 0.1f);

    // Turning the listener round puts the source on the left.
    Vector back{0.0f, 0.0f, -1.0f};
    AudioDevice::Set3DPosition(nullptr, nullptr, &back, nullptr);
    AudioDevice::Apply3D();
    render(1024);   // the mixer glides into a new placement
    Peaks turned = render(4096);
    EXPECT_GT(turned.left, 0.05f);
    EXPECT_LT(turned.right, turned.left * 0.1f);

    Handle flat = playSample(wav);
    EXPECT_FALSE(AudioDevice::ChannelSet3DPosition(flat, &right, nullptr, nullptr));
}

TEST(AudioDevicePoolTest, ExhaustedChannelsFailQuietlyAndIdleOnesGiveWay) {
    // Four sources: two 2D channels.
    ASSERT_TRUE(AudioDevice::InitLoopback(rate, 0, 4));
    std::vector<uint8_t> wav = MakeWav(Sine(rate, 1, 440.0, rate, 0.5f), 1, rate);
    Handle sample = AudioDevice::SampleLoad(wav.data(), wav.size(), 10, 0);
    Handle single = AudioDevice::SampleLoad(wav.data(), wav.size(), 1, 0);
    Handle first = AudioDevice::SampleGetChannel(sample);
    Handle second = AudioDevice::SampleGetChannel(single);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    AudioDevice::ChannelPlay(first, true);
    AudioDevice::ChannelPlay(second, true);

    EXPECT_EQ(AudioDevice::SampleGetChannel(sample), 0u);
    EXPECT_EQ(AudioDevice::LastError(), Error::NoChannel);
    EXPECT_EQ(AudioDevice::SampleGetChannel(single), 0u);   // its one playback is busy
    EXPECT_EQ(AudioDevice::StreamCreatePush(rate, 2, AudioDevice::SampleFloat), 0u);
    std::vector<float> out(512 * 2);
    ASSERT_TRUE(AudioDevice::RenderLoopback(out.data(), 512));
    EXPECT_EQ(AudioDevice::ChannelIsActive(first), Activity::Playing);
    EXPECT_EQ(AudioDevice::ChannelIsActive(second), Activity::Playing);

    // A stopped channel gives its sources up; its handle then names nothing.
    AudioDevice::ChannelStop(second);
    Handle third = AudioDevice::SampleGetChannel(sample);
    EXPECT_NE(third, 0u);
    EXPECT_FALSE(AudioDevice::ChannelPlay(second, true));
    EXPECT_EQ(AudioDevice::LastError(), Error::Handle);
    EXPECT_EQ(AudioDevice::ChannelIsActive(first), Activity::Playing);

    // Freeing a sample ends its channels and frees their sources.
    EXPECT_TRUE(AudioDevice::SampleFree(sample));
    EXPECT_EQ(AudioDevice::ChannelIsActive(first), Activity::Stopped);
    EXPECT_EQ(AudioDevice::LastError(), Error::Handle);
    EXPECT_NE(AudioDevice::SampleGetChannel(single), 0u);
    EXPECT_TRUE(AudioDevice::Free());
}

TEST(AudioDeviceLifetimeTest, BadDataAndClosedDeviceFailQuietly) {
    std::vector<uint8_t> garbage(1000, 0x5A);
    EXPECT_EQ(AudioDevice::SampleLoad(garbage.data(), garbage.size(), 1, 0), 0u);
    EXPECT_EQ(AudioDevice::LastError(), Error::NotInitialised);
    EXPECT_FALSE(AudioDevice::ChannelPlay(1, true));
    EXPECT_FALSE(AudioDevice::Free());

    ASSERT_TRUE(AudioDevice::InitLoopback(rate, 0, 8));
    EXPECT_FALSE(AudioDevice::InitLoopback(rate, 0, 8));
    EXPECT_EQ(AudioDevice::LastError(), Error::Already);
    EXPECT_EQ(AudioDevice::SampleLoad(garbage.data(), garbage.size(), 1, 0), 0u);
    EXPECT_EQ(AudioDevice::LastError(), Error::Format);
    EXPECT_EQ(AudioDevice::StreamCreateMemory(garbage.data(), 10, 0), 0u);
    EXPECT_EQ(AudioDevice::SampleLoad(nullptr, 0, 1, 0), 0u);
    EXPECT_EQ(AudioDevice::SampleGetChannel(0), 0u);
    EXPECT_EQ(AudioDevice::ChannelGetPosition(12345), AudioDevice::Invalid64);
    EXPECT_TRUE(AudioDevice::Free());
}

TEST(AudioDeviceLifetimeTest, RealDevicePathOpensPlaysAndCloses) {
    // Headless runs select OpenAL Soft's null output; the background pump refills streams.
    ASSERT_TRUE(AudioDevice::Init(AudioDevice::DefaultDevice, rate, AudioDevice::Init3D, nullptr));
    // Real time: the null output plays on its own clock. Half a minute of sound, still playing
    // when the wait for its position to move (twenty seconds at most, far above what it takes)
    // ends.
    std::vector<uint8_t> wav = MakeWav(Sine(rate * 30, 2, 440.0, rate, 0.5f), 2, rate);
    Handle stream = AudioDevice::StreamCreateMemory(wav.data(), wav.size(), 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(AudioDevice::ChannelPlay(stream, true));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (AudioDevice::ChannelGetPosition(stream) == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(AudioDevice::ChannelGetPosition(stream), 0u);
    EXPECT_EQ(AudioDevice::ChannelIsActive(stream), Activity::Playing);
    EXPECT_TRUE(AudioDevice::Update(16));
    EXPECT_TRUE(AudioDevice::Free());
}

TEST(AudioDeviceLifetimeTest, CallsFromSeveralThreadsAtOnce) {
    ASSERT_TRUE(AudioDevice::InitLoopback(rate, 0, 16));
    std::vector<uint8_t> wav = MakeWav(Sine(rate, 1, 440.0, rate, 0.5f), 1, rate);
    Handle sample = AudioDevice::SampleLoad(wav.data(), wav.size(), 8, 0);
    Handle music = AudioDevice::StreamCreateMemory(wav.data(), wav.size(), 0);
    AudioDevice::ChannelPlay(music, true);
    std::atomic<bool> done{false};
    std::thread muting([&] {
        for (uint32_t i = 0; !done; ++i) {
            AudioDevice::SetConfig(Config::SampleVolume, i % 2 == 0 ? 0 : 10000);
            AudioDevice::SetConfig(Config::StreamVolume, i % 2 == 0 ? 0 : 10000);
        }
    });
    std::thread playing([&] {
        for (int i = 0; i < 300; ++i) {
            Handle channel = AudioDevice::SampleGetChannel(sample);
            AudioDevice::ChannelPlay(channel, true);
            AudioDevice::ChannelSetAttribute(channel, Attribute::Volume, 0.5f);
            AudioDevice::ChannelSetAttribute(music, Attribute::Volume, (i % 10) / 10.0f);
            AudioDevice::ChannelStop(channel);
        }
    });
    std::vector<float> out(256 * 2);
    for (int i = 0; i < 200; ++i) {
        AudioDevice::RenderLoopback(out.data(), 256);
    }
    playing.join();
    done = true;
    muting.join();
    AudioDevice::SetConfig(Config::SampleVolume, 10000);
    AudioDevice::SetConfig(Config::StreamVolume, 10000);
    EXPECT_TRUE(AudioDevice::Free());
}

// Runs in a fresh copy of the test program (OpenAL reads its driver list once per process),
// with a driver list that names no driver that can open.
void playOnSilentOutputAndExit() {
    setenv("ALSOFT_DRIVERS", "nosuchdriver", 1);
    int status = 0;
    if (!AudioDevice::Init(AudioDevice::DefaultDevice, rate, AudioDevice::Init3D, nullptr) ||
        !AudioDevice::IsSilent()) {
        std::fprintf(stderr, "no silent output\n");
        std::exit(1);
    }
    // A tenth of a second plays and ends on the output's own clock.
    std::vector<uint8_t> wav = MakeWav(Sine(rate / 10, 1, 440.0, rate, 0.5f), 1, rate);
    Handle sample = AudioDevice::SampleLoad(wav.data(), wav.size(), 1, 0);
    Handle channel = AudioDevice::SampleGetChannel(sample);
    if (channel == 0 || !AudioDevice::ChannelPlay(channel, true) ||
        AudioDevice::ChannelIsActive(channel) != Activity::Playing) {
        std::fprintf(stderr, "the channel does not play\n");
        status = 2;
    }
    // Real time: the output's clock ends the sound; a minute at most.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (AudioDevice::ChannelIsActive(channel) == Activity::Playing && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (status == 0 && AudioDevice::ChannelIsActive(channel) != Activity::Stopped) {
        std::fprintf(stderr, "the channel never ends\n");
        status = 3;
    }
    AudioDevice::Free();
    if (AudioDevice::IsSilent()) {
        status = 4;
    }
    std::fprintf(stderr, "%s\n", status == 0 ? "silent output played" : "silent output failed");
    std::exit(status);
}

TEST(AudioDeviceLifetimeTest, WithoutAnOutputDeviceASilentOutputPlaysInRealTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playOnSilentOutputAndExit(), ::testing::ExitedWithCode(0), "silent output played");
}

}  // namespace
}  // namespace Talvek::Platform
