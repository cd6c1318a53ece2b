// A loopback audio device and a data folder of generated sounds for the audio manager's tests.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioManager.h"
#include "engine/foundation/data/DataLocation.h"
#include "platform/audio/AudioDevice.h"
#include "tests/support/AudioMedia.h"

namespace Talvek::Test {

struct Peaks {
    float left = 0.0f;
    float right = 0.0f;
};

// Renders `frames` on the loopback device and measures each side's peak.
inline Peaks Render(uint32_t frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(Platform::AudioDevice::RenderLoopback(out.data(), frames));
    Peaks peaks;
    for (uint32_t i = 0; i < frames; ++i) {
        peaks.left = std::max(peaks.left, std::fabs(out[i * 2]));
        peaks.right = std::max(peaks.right, std::fabs(out[i * 2 + 1]));
    }
    return peaks;
}

// The data folder holds, all 440 Hz sines at half scale:
//   "Sounds/Beep.wav"   mono, 1 s          "Sounds/Short.wav"  mono, 0.1 s
//   "Music/Track.ogg"   stereo, 1 s        "Music/Track.mp3"   mono, 1 s
//   "Sounds/Noise.wav"  garbage bytes      "Sounds/Cut.wav"    a WAV cut inside its header
class AudioManagerFixture : public ::testing::Test {
protected:
    static constexpr uint32_t rate = 44100;

    static void SetUpTestSuite() {
        char pattern[] = "/tmp/talvek-audio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::vector<float> mono = Sine(rate, 1, 440.0, rate, 0.5f);
        std::vector<float> stereo = Sine(rate, 2, 440.0, rate, 0.5f);
        std::vector<uint8_t> beep = MakeWav(mono, 1, rate);
        write("Sounds/Beep.wav", beep);
        write("Sounds/Short.wav", MakeWav(Sine(rate / 10, 1, 440.0, rate, 0.5f), 1, rate));
        write("Music/Track.ogg", Encode("ogg", "libvorbis", stereo, 2, rate));
        write("Music/Track.mp3", Encode("mp3", "libmp3lame", mono, 1, rate));
        write("Sounds/Noise.wav", std::vector<uint8_t>(3000, 0xA7));
        write("Sounds/Cut.wav", std::vector<uint8_t>(beep.begin(), beep.begin() + 30));
    }

    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    void SetUp() override {
        DataLocation::Deinit();
        ASSERT_TRUE(DataLocation::Init());
        ASSERT_TRUE(DataLocation::AddLocation(folder_));
        ASSERT_TRUE(Platform::AudioDevice::InitLoopback(rate, Platform::AudioDevice::Init3D, 64));
    }

    void TearDown() override {
        AudioManager& audio = AudioManager::Instance();
        audio.UnloadAll();
        audio.MasterVolume(1.0f);
        audio.MusicVolume(1.0f);
        audio.SoundVolume(1.0f);
        audio.Position(Vector3(), Vector3(), Vector3::UnitZ, Vector3::UnitY);
        EXPECT_TRUE(Platform::AudioDevice::Free());
        DataLocation::Deinit();
    }

    static void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_FALSE(bytes.empty()) << name;
        std::filesystem::path path = std::filesystem::path(folder_) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    static inline std::string folder_;
};

}  // namespace Talvek::Test
