// Audio decoding and mixing costs: a 60 s Ogg Vorbis file decoded from memory, and one second
// of 64 playing channels mixed on the loopback device.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "tests/support/AudioMedia.h"

namespace {

using Talvek::Platform::AudioDecoder;
using Talvek::Platform::AudioDevice;

constexpr uint32_t rate = 44100;

// Music-like content: a few tones over low noise, so the encoder spends real bits.
std::vector<float> musicLike(uint32_t seconds) {
    std::vector<float> frames(static_cast<size_t>(seconds) * rate * 2);
    uint32_t noise = 12345;
    for (size_t i = 0; i < frames.size() / 2; ++i) {
        double t = static_cast<double>(i) / rate;
        double tone = 0.2 * std::sin(2 * M_PI * 220.0 * t) + 0.1 * std::sin(2 * M_PI * 330.0 * t * (1.0 + 0.01 * std::sin(t)));
        noise = noise * 214013u + 2531011u;
        double hiss = ((noise >> 16) & 0x7FFF) / 32767.0 * 0.1 - 0.05;
        frames[i * 2] = static_cast<float>(tone + hiss);
        frames[i * 2 + 1] = static_cast<float>(tone - hiss);
    }
    return frames;
}

const std::vector<uint8_t>& sixtySecondOgg() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> ogg = Talvek::Test::Encode("ogg", "libvorbis", musicLike(60), 2, rate);
        // Kept on disk so the same file can be timed with the ffmpeg command.
        const char* path = std::getenv("TALVEK_BENCH_OGG");
        std::ofstream(path != nullptr ? path : "/tmp/talvek-bench-60s.ogg", std::ios::binary)
            .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
        return ogg;
    }();
    return file;
}

void DecodeOgg60Seconds(benchmark::State& state) {
    const std::vector<uint8_t>& ogg = sixtySecondOgg();
    std::vector<float> frames;
    uint32_t channels = 0;
    std::string error;
    for (auto _ : state) {
        AudioDecoder::DecodeAll(ogg.data(), ogg.size(), rate, 0, frames, channels, error);
        benchmark::DoNotOptimize(frames.data());
    }
    state.counters["frames"] = static_cast<double>(frames.size() / 2);
}
BENCHMARK(DecodeOgg60Seconds)->Unit(benchmark::kMillisecond);

// Each iteration mixes one second of audio: its time is the CPU cost per second played.
void Mix64ChannelsOneSecond(benchmark::State& state) {
    AudioDevice::InitLoopback(rate, AudioDevice::Init3D, 256);
    std::vector<uint8_t> wav = Talvek::Test::MakeWav(musicLike(2), 2, rate);
    AudioDevice::Handle sample = AudioDevice::SampleLoad(wav.data(), wav.size(), 64, 0);
    std::vector<AudioDevice::Handle> channels;
    for (int i = 0; i < 64; ++i) {
        AudioDevice::Handle channel = AudioDevice::SampleGetChannel(sample);
        AudioDevice::ChannelSetAttribute(channel, AudioDevice::Attribute::Volume, 1.0f / 64);
        AudioDevice::ChannelSetAttribute(channel, AudioDevice::Attribute::Pan, (i % 9 - 4) / 4.0f);
        channels.push_back(channel);
    }
    std::vector<float> out(static_cast<size_t>(rate) * 2);
    for (auto _ : state) {
        state.PauseTiming();
        for (AudioDevice::Handle channel : channels) {
            AudioDevice::ChannelPlay(channel, true);
        }
        state.ResumeTiming();
        AudioDevice::RenderLoopback(out.data(), rate);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["playing"] = static_cast<double>(channels.size());
    AudioDevice::Free();
}
BENCHMARK(Mix64ChannelsOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
