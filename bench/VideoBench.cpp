// Video playback cost per picture of a 640x360, 25 fps clip with sound: the engine's clip
// (demultiplexing, decoding, conversion to RGBA and the sound into its push stream, paced by
// the loopback device) plus the upload into a dynamic texture, against the ffmpeg command
// decoding the same file to raw RGBA and float sound into a null output. Both report
// "ms_per_picture"; the command's case is skipped when it is not installed.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/VideoClip.h"
#include "engine/audio/VideoClipSystem.h"
#include "engine/foundation/data/DataLocation.h"
#include "platform/audio/AudioDevice.h"
#include "platform/gpu/Device.h"
#include "tests/support/HiddenWindow.h"
#include "tools/bakers/VideoBaker.h"

extern char** environ;

namespace {

using Talvek::VideoClip;
using Talvek::Platform::AudioDevice;

constexpr uint32_t Width = 640;
constexpr uint32_t Height = 360;
constexpr uint32_t Fps = 25;
constexpr float Seconds = 10.0f;
constexpr uint32_t Pictures = 250;
constexpr uint32_t Rate = 44100;

// The clip, written once to a folder of its own: "Videos/Bench.mkv".
const std::filesystem::path& clipFolder() {
    static const std::filesystem::path folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("talvek-bench-video-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "Videos");
        Talvek::Bake::VideoDescription video;
        video.width = Width;
        video.height = Height;
        video.frameRate = Fps;
        video.duration = Seconds;
        video.toneFrequency = 330.0f;
        video.toneAmplitude = 0.2f;
        std::vector<Talvek::Platform::VideoEncoder::Picture> pictures;
        for (uint32_t i = 0; i < Talvek::Bake::VideoPictureCount(video); ++i) {
            pictures.push_back(Talvek::Bake::VideoPicture(video, i));
        }
        std::vector<float> tone(size_t{Pictures} * Rate / Fps * 2);
        for (size_t i = 0; i < tone.size() / 2; ++i) {
            tone[i * 2] = tone[i * 2 + 1] = 0.2f * static_cast<float>(std::sin(2 * M_PI * 330.0 * i / Rate));
        }
        const std::vector<uint8_t> file = Talvek::Platform::VideoEncoder::Encode(pictures, Fps, tone, Rate);
        std::ofstream(dir / "Videos/Bench.mkv", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return dir;
    }();
    return folder;
}

// A device on a hidden window with one dynamic RGBA texture of the clip's size.
struct Screen {
    Screen() {
        if (!window.Open() || !device.Startup(window.Native(), 64, 64)) {
            std::fprintf(stderr, "video bench: no window or no graphics device\n");
            std::abort();
        }
        Talvek::Gpu::TextureDesc desc;
        desc.width = Width;
        desc.height = Height;
        desc.dynamic = true;
        texture = device.CreateTexture(desc, nullptr);
    }
    ~Screen() {
        device.DestroyTexture(texture);
        device.Shutdown();
    }

    Talvek::Test::HiddenWindow window{64, 64, "video bench"};
    Talvek::Gpu::Device device;
    Talvek::Gpu::Texture* texture = nullptr;
};

void VideoClipPerPicture(benchmark::State& state) {
    static Screen screen;
    if (!Talvek::DataLocation::Init() || !Talvek::DataLocation::AddLocation(clipFolder().string()) ||
        !AudioDevice::InitLoopback(Rate, 0, 16)) {
        state.SkipWithError("no data folder or no loopback device");
        return;
    }
    std::vector<float> sound(size_t{Rate / Fps} * 2);
    std::vector<unsigned char> picture(size_t{Width} * Height * 4);
    uint64_t shown = 0;
    for (auto _ : state) {
        VideoClip clip;
        if (!clip.Load("Videos/Bench.mkv")) {
            state.SkipWithError("the clip does not load");
            break;
        }
        clip.Play();
        // One picture's worth of sound per update; a few updates past the end drain the tail.
        for (uint32_t update = 0; update < Pictures + 8; ++update) {
            clip.Update(1.0f / Fps);
            clip.ExtractFrame(picture.data());
            unsigned pitch = 0;
            if (uint8_t* data = screen.device.MapTexture(screen.texture, pitch)) {
                Talvek::VideoClipSystem::CopyPicture(data, pitch, picture.data(), Width, Height);
                screen.device.UnmapTexture(screen.texture);
            }
            (void)AudioDevice::RenderLoopback(sound.data(), Rate / Fps);
        }
        shown += clip.PicturesDecoded();
    }
    (void)AudioDevice::Free();
    Talvek::DataLocation::Deinit();
    state.counters["ms_per_picture"] =
        benchmark::Counter(static_cast<double>(shown) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pictures"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}
BENCHMARK(VideoClipPerPicture)->Unit(benchmark::kMillisecond);

// Runs the command; its CPU seconds (user and system, all its threads), or -1 when it cannot
// start or fails.
double run(const std::vector<const char*>& words) {
    std::vector<char*> argv;
    for (const char* word : words) {
        argv.push_back(const_cast<char*>(word));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1.0;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU time, as the clip's case measures (the machine may be busy with other work). The
// command's start-up (timed on a one-picture source) is taken off each run, so what is left
// is its decoding and conversion of the clip.
void FfmpegCommandPerPicture(benchmark::State& state) {
    const std::string input = (clipFolder() / "Videos/Bench.mkv").string();
    const std::vector<const char*> decode = {"ffmpeg", "-nostdin", "-v", "error", "-i", input.c_str(), "-map", "0",
                                             "-c:v", "rawvideo", "-pix_fmt", "rgba", "-c:a", "pcm_f32le", "-ar",
                                             "44100", "-f", "null", "-"};
    const std::vector<const char*> startup = {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                              "nullsrc=s=16x16:d=0.04", "-f", "null", "-"};
    for (auto _ : state) {
        const double base = run(startup);
        const double whole = base >= 0.0 ? run(decode) : -1.0;
        if (whole < 0.0) {
            state.SkipWithError("the ffmpeg command is not installed or failed");
            break;
        }
        state.SetIterationTime(std::max(whole - base, 1e-6));
    }
    state.counters["ms_per_picture"] = benchmark::Counter(static_cast<double>(state.iterations()) * Pictures / 1000.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FfmpegCommandPerPicture)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
