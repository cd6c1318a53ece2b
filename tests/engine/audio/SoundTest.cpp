#include "engine/audio/Sound.h"

#include <cmath>
#include <limits>

#include "engine/audio/Music.h"
#include "tests/engine/audio/AudioTestSupport.h"

namespace Talvek {
namespace {

using Test::Render;

// Beep.wav is a mono 1 s sample: 4 bytes a frame.
constexpr uint64_t beepBytes = 44100 * 4;

class SoundTest : public Test::AudioManagerFixture {
protected:
    Sound* beep() { return AudioManager::Instance().LoadSound("Sounds/Beep.wav", false, 8); }
    Music* track(const char* path = "Music/Track.ogg") { return AudioManager::Instance().LoadMusic(path, false); }
};

TEST_F(SoundTest, PlayStartsOnceAndStopThenPlayStartsAfresh) {
    Sound* sound = beep();
    sound->Play();
    uint32_t first = sound->Channel();
    Render(1000);
    sound->Play();
    EXPECT_EQ(sound->Channel(), first);
    EXPECT_EQ(sound->GetSoundPositionByte(), 1000u * 4);

    sound->Stop();
    EXPECT_TRUE(sound->IsStopped());
    sound->Play();
    EXPECT_NE(sound->Channel(), first);
    EXPECT_EQ(sound->GetSoundPositionByte(), 0u);
    EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(SoundTest, PauseResumesASoundButRestartsMusic) {
    Sound* sound = beep();
    Music* music = track();
    sound->Play();
    music->Play();
    Render(3000);
    sound->Pause();
    music->Pause();
    EXPECT_TRUE(sound->IsPaused());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(Render(1000).left, 0.0f);
    sound->Play();
    music->Play();
    EXPECT_EQ(sound->GetSoundPositionByte(), 3000u * 4);
    EXPECT_EQ(music->GetTrackPositionByte(), 0u);
    Render(500);
    EXPECT_EQ(sound->GetSoundPositionByte(), 3500u * 4);
    EXPECT_EQ(music->GetTrackPositionByte(), 500u * 8);
}

TEST_F(SoundTest, VolumeIsMasterTimesCategoryTimesOwn) {
    AudioManager& audio = AudioManager::Instance();
    audio.SoundVolume(0.8f);
    audio.MusicVolume(0.5f);
    Sound* sound = beep();
    Music* music = track("Music/Track.mp3");
    sound->Play();
    sound->Volume(0.5f);
    sound->Pan(-1.0f);
    music->Volume(0.5f);   // set while stopped: the stream keeps it
    music->Play();
    music->Pan(1.0f);
    Render(1024);
    Talvek::Test::Peaks peaks = Render(2048);
    EXPECT_NEAR(peaks.left, 0.5f * 0.8f * 0.5f, 0.01f);
    EXPECT_NEAR(peaks.right, 0.5f * 0.5f * 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(sound->Volume(), 0.4f);
    EXPECT_FLOAT_EQ(static_cast<const Music*>(music)->Volume(), 0.25f);
    EXPECT_FLOAT_EQ(music->Volume(), 1.0f);
}

TEST_F(SoundTest, StoppedObjectsOnlyStorePanAndPlacement) {
    Sound* sound = AudioManager::Instance().LoadSound("Sounds/Beep.wav", true, 2);
    sound->Pan(0.5f);
    sound->Position(Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(sound->Pan(), 0.5f);
    EXPECT_FLOAT_EQ(sound->Position().x, 5.0f);
    // A fresh channel starts with the sample's defaults: centred, at the origin.
    sound->Play();
    Talvek::Test::Peaks peaks = Render(2048);
    EXPECT_GT(peaks.left, 0.05f);
    EXPECT_NEAR(peaks.left, peaks.right, 0.001f);
}

TEST_F(SoundTest, PositionsAsFractionsBytesAndSeconds) {
    Sound* sound = beep();
    Music* music = track();
    sound->Play();
    music->Play();
    EXPECT_EQ(sound->Length(), beepBytes);
    EXPECT_DOUBLE_EQ(sound->LengthSeconds(), 1.0);
    EXPECT_NEAR(music->TrackLengthSeconds(), 1.0, 0.01);

    sound->SetSoundPositionDouble(0.5);
    EXPECT_EQ(sound->GetSoundPositionByte(), beepBytes / 2);
    EXPECT_DOUBLE_EQ(sound->GetSoundPositionDouble(), 0.5);
    sound->SetSoundPositionSecond(0.25);
    EXPECT_DOUBLE_EQ(sound->GetSoundPositionSecond(), 0.25);
    sound->SetSoundPositionByte(400);
    EXPECT_EQ(sound->GetSoundPositionByte(), 400u);

    music->SetTrackPositionSecond(0.5);
    EXPECT_NEAR(music->GetTrackPositionSecond(), 0.5, 0.001);
    Render(441);
    EXPECT_NEAR(music->GetTrackPositionSecond(), 0.51, 0.001);
    music->SetTrackPositionDouble(0.0);
    EXPECT_EQ(music->GetTrackPositionByte(), 0u);

    // Fractions outside 0..1 land on the ends rather than on an unconvertible byte count.
    const double fractions[] = {-1.0, 2.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
    const uint64_t expected[] = {0, beepBytes, 0, beepBytes};
    for (size_t i = 0; i < 4; ++i) {
        sound->SetSoundPositionByte(400);
        sound->SetSoundPositionDouble(fractions[i]);
        EXPECT_EQ(sound->GetSoundPositionByte(), expected[i]) << fractions[i];
    }
}

TEST_F(SoundTest, EndedObjectsBecomeStoppedAndStartAgain) {
    Sound* sound = AudioManager::Instance().LoadSound("Sounds/Short.wav", false, 2);
    Music* music = AudioManager::Instance().LoadMusic("Sounds/Short.wav", false);
    sound->Play();
    music->Play();
    uint32_t first = sound->Channel();
    Render(5000);
    EXPECT_FALSE(music->IsPaused());
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(sound->IsStopped());
    sound->Play();
    music->Play();
    EXPECT_NE(sound->Channel(), first);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(music->IsPlaying());
    sound->Pan(-1.0f);
    music->Pan(1.0f);
    Talvek::Test::Peaks peaks = Render(1024);
    EXPECT_NEAR(peaks.left, 0.5f, 0.01f);
    EXPECT_NEAR(peaks.right, 0.5f, 0.01f);
}

TEST_F(SoundTest, SoundsThatNeverPlayedFailQuietly) {
    Sound* sound = beep();
    sound->Volume(0.5f);
    sound->SetPitch(1.5f);
    sound->SetSoundPositionDouble(0.5);
    sound->Stop();
    sound->Pause();
    EXPECT_EQ(sound->Channel(), 0u);
    EXPECT_EQ(sound->Length(), Platform::AudioDevice::Invalid64);
    EXPECT_TRUE(sound->IsStopped());
}

}  // namespace
}  // namespace Talvek
