#include "engine/audio/AmbiencePlayerSystem.h"

#include <gtest/gtest.h>

#include "engine/audio/Sound.h"
#include "tests/engine/audio/AudioWorldFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;
using Test::ToneLevel;

constexpr double WIND = 420.0;

// Every time of a cycle fixed (the random ranges empty).
ComponentRecord ambience(const char* path, bool looping, float start, float fadeIn, float play, float fadeOut,
                         float stop) {
    ComponentRecord record(AmbiencePlayerSystem::Id);
    record.Set("FilePath", FixedString(path)).Set("IsLooping", uint8_t{looping}).Set("PlayOnTime", start);
    record.Set("FadeInTime", fadeIn).Set("FadeOutTime", fadeOut);
    record.Set("MinPlayInterval", play).Set("MaxPlayInterval", play);
    record.Set("MinStopInterval", stop).Set("MaxStopInterval", stop);
    return record;
}

class AmbiencePlayerSystemTest : public Test::AudioWorldFixture {
protected:
    static void SetUpTestSuite() {
        AudioManagerFixture::SetUpTestSuite();
        write("Sounds/Wind.wav", Talvek::Test::ToneWav(WIND, 20.0));
        write("Sounds/Gust.wav", Talvek::Test::ToneWav(WIND, 0.25));
    }

    // The wind's level in every frame over `seconds`.
    std::vector<float> envelope(float seconds) {
        std::vector<float> levels;
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            levels.push_back(ToneLevel(Step(), WIND));
        }
        return levels;
    }
    static float at(const std::vector<float>& levels, float seconds) {
        return levels[static_cast<size_t>(seconds * 60)];
    }
};

TEST_F(AmbiencePlayerSystemTest, CycleOfDelayFadesPlayAndSilence) {
    struct Case {
        bool looping;
        float at;
        float level;
    };
    // Start 2 s, fade in 1 s, play 5 s, fade out 1 s, silent 3 s; full level 0.5.
    const Case cases[] = {
        {true, 1.9f, 0.0f},   {true, 2.5f, 0.25f},  {true, 3.1f, 0.5f},   {true, 7.9f, 0.5f},
        {true, 8.5f, 0.25f},  {true, 9.1f, 0.0f},   {true, 11.9f, 0.0f},  {true, 12.5f, 0.25f},
        {true, 13.5f, 0.5f},  {false, 8.5f, 0.25f}, {false, 9.1f, 0.0f},  {false, 12.5f, 0.0f},
        {false, 13.5f, 0.0f}, {false, 2.5f, 0.25f},
    };
    std::vector<float> looping;
    std::vector<float> once;
    Make("Wind", {ambience("Sounds/Wind.wav", true, 2, 1, 5, 1, 3)});
    looping = envelope(14.0f);
    NewWorld();
    Make("Wind", {ambience("Sounds/Wind.wav", false, 2, 1, 5, 1, 3)});
    once = envelope(14.0f);
    for (const Case& c : cases) {
        EXPECT_NEAR(at(c.looping ? looping : once, c.at), c.level, 0.04f) << (c.looping ? "looping" : "once") << " at "
                                                                           << c.at << " s";
    }
}

TEST_F(AmbiencePlayerSystemTest, FadeInRisesInEqualStepsAndEntersPlayOnTheLast) {
    ComponentRecord record = ambience("Sounds/Wind.wav", true, 0, 2, 10, 1, 1);
    record.Set("Volume", 0.8f);
    auto wind = Get<AmbiencePlayerHandle>(Make("Wind", {record}));
    ASSERT_NE(wind.FSM(), nullptr);
    EXPECT_EQ(wind.FSM()->PendingState(), AmbiencePlayerStateMachine::Wait);
    Step(0.5f);   // enters the wait
    EXPECT_EQ(wind.FSM()->CurrentState(), AmbiencePlayerStateMachine::Wait);
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float modifier : expected) {
        Step(0.5f);   // the mixer glides into the new gain through this frame
        EXPECT_FLOAT_EQ(wind.VolumeModifier(), modifier);
        EXPECT_NEAR(ToneLevel(RenderFrame(), WIND), 0.5f * 0.8f * modifier, 0.03f) << modifier;
    }
    EXPECT_EQ(wind.FSM()->CurrentState(), AmbiencePlayerStateMachine::Play);
    EXPECT_FALSE(wind.OnStart());
}

TEST_F(AmbiencePlayerSystemTest, ShortSoundRestartsDuringFadesButNotInATimedPlay) {
    auto gust = Get<AmbiencePlayerHandle>(Make("Gust", {ambience("Sounds/Gust.wav", true, 0, 1, 1, 1, 1)}));
    Step();
    Step();   // fading in from here
    // 0.25 s of sound through a 1 s fade: restarted whenever it ends, so at most the frame
    // in which it ends is partly silent.
    int quiet = 0;
    for (int f = 0; f < 55; ++f) {
        const float level = ToneLevel(Step(), WIND);
        quiet += f >= 20 && level < 0.1f ? 1 : 0;
    }
    EXPECT_LE(quiet, 2);
    std::vector<float> frame;
    for (int f = 0; f < 25; ++f) {   // 0.5 s into the play state: the gust has ended
        frame = Step();
    }
    EXPECT_EQ(gust.FSM()->CurrentState(), AmbiencePlayerStateMachine::Play);
    EXPECT_FALSE(gust.Ambience()->IsPlaying());
    EXPECT_NEAR(ToneLevel(frame, WIND), 0.0f, 0.01f);
}

TEST_F(AmbiencePlayerSystemTest, DefaultsLoopTheSoundForEverAtItsVolume) {
    ComponentRecord record(AmbiencePlayerSystem::Id);
    record.Set("FilePath", FixedString("Sounds/Gust.wav"));
    auto gust = Get<AmbiencePlayerHandle>(Make("Gust", {record}));
    for (int f = 0; f < 90; ++f) {
        Step();
    }
    EXPECT_EQ(gust.FSM()->CurrentState(), AmbiencePlayerStateMachine::Play);
    EXPECT_TRUE(gust.Ambience()->IsPlaying());
    world_->SystemByType(AmbiencePlayerSystem::Id)->DeinitComponent(gust.Component());
    EXPECT_EQ(gust.FSM(), nullptr);
}

}  // namespace
}  // namespace Talvek
