#include "engine/audio/AudioManager.h"

#include "engine/foundation/os/WindowHandle.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace Talvek {
namespace {

using Platform::AudioDevice;
using Test::AudioManagerFixture;
using Test::Render;

struct Globals {
    uint32_t music;
    uint32_t stream;
    uint32_t sample;
};

Globals globals() {
    return {AudioDevice::GetConfig(AudioDevice::Config::MusicVolume),
            AudioDevice::GetConfig(AudioDevice::Config::StreamVolume),
            AudioDevice::GetConfig(AudioDevice::Config::SampleVolume)};
}

using AudioManagerTest = AudioManagerFixture;

TEST_F(AudioManagerTest, VolumesBecomeTruncatedGlobalVolumes) {
    struct Case {
        float master;
        float music;
        float sound;
        Globals expected;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.8f, {5000, 5000, 4000}},
        {1.0f, 0.33333f, 1.0f, {3333, 3333, 10000}},
        {0.0f, 1.0f, 1.0f, {0, 0, 0}},
        {1.0f, 0.25f, 0.75f, {2500, 2500, 7500}},
    };
    AudioManager& audio = AudioManager::Instance();
    for (const Case& c : cases) {
        audio.MusicVolume(c.music);
        audio.SoundVolume(c.sound);
        audio.MasterVolume(c.master);
        Globals g = globals();
        EXPECT_EQ(g.music, c.expected.music) << c.master << " " << c.music << " " << c.sound;
        EXPECT_EQ(g.stream, c.expected.stream) << c.master << " " << c.music << " " << c.sound;
        EXPECT_EQ(g.sample, c.expected.sample) << c.master << " " << c.music << " " << c.sound;
    }
    EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(audio.SoundVolume(), 0.75f);
}

TEST_F(AudioManagerTest, MuteSilencesOutputAndKeepsTheVolumes) {
    AudioManager& audio = AudioManager::Instance();
    audio.MasterVolume(0.8f);
    Sound* sound = audio.LoadSound("Sounds/Beep.wav", false, 4);
    sound->Play();
    EXPECT_NEAR(Render(2048).left, 0.5f * 0.8f, 0.01f);

    audio.Mute();
    Render(1024);   // the mixer glides into new gains
    EXPECT_EQ(Render(1024).left, 0.0f);
    EXPECT_FLOAT_EQ(audio.SoundVolume(), 1.0f);

    // A setter while muted applies its own global volume at once; the others stay silent.
    audio.SoundVolume(0.5f);
    Globals muted = globals();
    EXPECT_EQ(muted.sample, 4000u);
    EXPECT_EQ(muted.stream, 0u);
    EXPECT_EQ(muted.music, 0u);

    audio.Unmute();
    Globals restored = globals();
    EXPECT_EQ(restored.music, 8000u);
    EXPECT_EQ(restored.stream, 8000u);
    EXPECT_EQ(restored.sample, 4000u);
    Render(1024);
    EXPECT_NEAR(Render(1024).left, 0.5f * 0.4f, 0.01f);
}

TEST_F(AudioManagerTest, FirstRequestOfAPathDecidesForItsCopies) {
    AudioManager& audio = AudioManager::Instance();
    Sound* first = audio.LoadSound("Sounds/Beep.wav", true, 4);
    Sound* later = audio.LoadSound("Sounds/Beep.wav", false, 65535);
    EXPECT_NE(first, later);
    EXPECT_TRUE(later->Is3D());
    EXPECT_EQ(later->MaxPlaybacks(), 4u);

    // Copies share one sample with four playbacks: the fifth start finds no channel.
    std::vector<Sound*> copies = {first, later};
    for (int i = 0; i < 3; ++i) {
        copies.push_back(audio.LoadSound("Sounds/Beep.wav", false, 1));
    }
    for (Sound* copy : copies) {
        copy->Play();
    }
    Render(256);
    int sounding = 0;
    for (Sound* copy : copies) {
        sounding += copy->IsPlaying() ? 1 : 0;
    }
    EXPECT_EQ(sounding, 4);
    EXPECT_EQ(copies.back()->Channel(), 0u);
}

TEST_F(AudioManagerTest, MusicCopiesOfAPathPlayOneStream) {
    AudioManager& audio = AudioManager::Instance();
    Music* one = audio.LoadMusic("Music/Track.ogg", false);
    Music* two = audio.LoadMusic("Music/Track.ogg", false);
    ASSERT_NE(one->Stream(), 0u);
    EXPECT_EQ(one->Stream(), two->Stream());
    two->Play();
    EXPECT_NEAR(Render(2048).left, 0.5f, 0.05f);
    one->Play();
    one->Stop();
    EXPECT_FALSE(two->IsPlaying());
    EXPECT_TRUE(two->IsStopped());
}

TEST_F(AudioManagerTest, OnePathAsSoundAndAsMusicKeepsBothKinds) {
    AudioManager& audio = AudioManager::Instance();
    Sound* sound = audio.LoadSound("Sounds/Beep.wav", false, 2);
    Music* music = audio.LoadMusic("Sounds/Beep.wav", false);
    Sound* again = audio.LoadSound("Sounds/Beep.wav", false, 2);
    ASSERT_NE(music->Stream(), 0u);
    music->Pan(-1.0f);
    sound->Play();
    sound->Pan(1.0f);
    music->Play();
    music->Pan(-1.0f);
    Render(1024);
    Talvek::Test::Peaks peaks = Render(1024);
    EXPECT_NEAR(peaks.left, 0.5f, 0.01f);
    EXPECT_NEAR(peaks.right, 0.5f, 0.01f);
    again->Play();
    EXPECT_TRUE(again->IsPlaying());
    EXPECT_TRUE(music->IsPlaying());
}

TEST_F(AudioManagerTest, StopAllStopsAndUnloadAllReleasesEverything) {
    AudioManager& audio = AudioManager::Instance();
    audio.StopAll();
    audio.UnloadAll();

    Sound* sound = audio.LoadSound("Sounds/Beep.wav", false, 4);
    Music* music = audio.LoadMusic("Music/Track.mp3", false);
    sound->Play();
    music->Play();
    audio.StopAll();
    EXPECT_TRUE(sound->IsStopped());
    EXPECT_TRUE(music->IsStopped());
    EXPECT_EQ(Render(1024).left, 0.0f);

    audio.UnloadAll();
    audio.UnloadAll();
    // Loading again after an unload reads the file afresh.
    Sound* reloaded = audio.LoadSound("Sounds/Beep.wav", false, 4);
    reloaded->Play();
    EXPECT_NEAR(Render(1024).left, 0.5f, 0.01f);
}

TEST_F(AudioManagerTest, ListenerAndThreeDSoundsMeetInTheEnginesFrame) {
    AudioManager& audio = AudioManager::Instance();
    audio.SetFactors(1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(audio.RollFactor(), 1.0f);
    Sound* sound = audio.LoadSound("Sounds/Beep.wav", true, 2);
    sound->Play();
    sound->Position(Vector3(4.0f, 0.0f, 0.0f));
    Render(1024);
    Talvek::Test::Peaks right = Render(2048);
    EXPECT_GT(right.right, 0.05f);
    EXPECT_LT(right.left, right.right * 0.1f);

    // Facing the other way puts the same sound on the left.
    audio.Position(Vector3(), Vector3(), Vector3(0.0f, 0.0f, -1.0f), Vector3::UnitY);
    EXPECT_FLOAT_EQ(audio.Front().z, -1.0f);
    Render(1024);
    Talvek::Test::Peaks left = Render(2048);
    EXPECT_GT(left.left, 0.05f);
    EXPECT_LT(left.right, left.left * 0.1f);
}

TEST_F(AudioManagerTest, BadFilesAreNamedInTheLogAndGiveSilentObjects) {
    AudioManager& audio = AudioManager::Instance();
    for (const char* path : {"Sounds/Missing.wav", "Sounds/Noise.wav", "Sounds/Cut.wav"}) {
        ::testing::internal::CaptureStderr();
        Sound* sound = audio.LoadSound(path, false, 4);
        Music* music = audio.LoadMusic(path, false);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(path), std::string::npos) << log;
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(music->Stream(), 0u);
        sound->Play();
        music->Play();
        sound->Volume(0.5f);
        sound->SetSoundPositionDouble(0.5);
        music->SetTrackPositionSecond(1.0);
        EXPECT_FALSE(sound->IsPlaying()) << path;
        EXPECT_FALSE(music->IsPlaying()) << path;
    }
    EXPECT_EQ(Render(512).left, 0.0f);
}

TEST(AudioManagerStartupTest, OpensTheOutputWithOrWithoutAWindow) {
    // Headless runs select OpenAL Soft's null output.
    AudioManager& audio = AudioManager::Instance();
    void* none = nullptr;
    ASSERT_TRUE(audio.Startup(none));
    audio.Update(0.016f);
    audio.Shutdown();

    WindowHandle window;   // no native window: the output needs none
    void* handle = &window;
    ASSERT_TRUE(audio.Startup(handle));
    audio.Shutdown();
}

}  // namespace
}  // namespace Talvek
