#include "engine/audio/JukeboxSystem.h"

#include <gtest/gtest.h>

#include "engine/audio/Music.h"
#include "engine/foundation/math/Random.h"
#include "tests/engine/audio/AudioWorldFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;
using Test::ToneLevel;

// One tone per track, so that the samples tell which track plays.
constexpr double TONES[] = {300.0, 480.0, 660.0, 900.0};
constexpr double CHIME = 1200.0;

ComponentRecord jukebox(const std::vector<FixedString>& tracks, uint32_t repeat, bool start = true) {
    ComponentRecord record(JukeboxSystem::Id);
    record.SetArray("FilePath", tracks).Set("Repeat", repeat).Set("StartPlaying", uint8_t{start});
    return record;
}

class JukeboxSystemTest : public Test::AudioWorldFixture {
protected:
    static void SetUpTestSuite() {
        AudioManagerFixture::SetUpTestSuite();
        for (int t = 0; t < 4; ++t) {
            write("Music/Short" + std::to_string(t) + ".wav", Talvek::Test::ToneWav(TONES[t], 0.5));
            write("Music/Long" + std::to_string(t) + ".wav", Talvek::Test::ToneWav(TONES[t], 4.0));
        }
        write("Music/Minute.wav", Talvek::Test::ToneWav(TONES[0], 60.0, 4000));
        write("Sounds/Chime.wav", Talvek::Test::ToneWav(CHIME, 0.5));
    }
    void SetUp() override {
        AudioManagerFixture::SetUp();
        Random::Shared().Seed(7);
    }

    // The "CueSoundEmitter" the jukebox plays its cues through.
    void MakeCueEmitter() {
        ComponentRecord record(SoundEmitterSystem::Id);
        record.SetArray<FixedString>("Name", {"Chime"}).SetArray<FixedString>("FilePath", {"Sounds/Chime.wav"});
        Make("CueSoundEmitter", {record});
    }
    JukeboxHandle MakeJukebox(const ComponentRecord& record) { return Get<JukeboxHandle>(Make("Jukebox", {record})); }

    // The track whose tone dominates a frame, or -1 for silence.
    static int playing(const std::vector<float>& frame) {
        int best = -1;
        float level = 0.1f;
        for (int t = 0; t < 4; ++t) {
            const float l = ToneLevel(frame, TONES[t]);
            if (l > level) {
                best = t;
                level = l;
            }
        }
        return best;
    }
    // The tracks heard over `seconds`, each change once.
    std::vector<int> heardSequence(float seconds) {
        std::vector<int> heard;
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            const int t = playing(Step());
            if (t >= 0 && (heard.empty() || heard.back() != t)) {
                heard.push_back(t);
            }
        }
        return heard;
    }
    float level(int track) { return ToneLevel(Step(), TONES[track]); }
};

std::vector<FixedString> tracks(const char* kind, int count) {
    std::vector<FixedString> files;
    for (int t = 0; t < count; ++t) {
        files.emplace_back(std::string("Music/") + kind + std::to_string(t) + ".wav");
    }
    return files;
}

TEST_F(JukeboxSystemTest, RepeatModesDecideWhatFollowsATrack) {
    struct Case {
        uint32_t mode;
        std::vector<int> heard;
        uint32_t finalTrack;
        bool playingAtEnd;
    };
    const Case cases[] = {
        {RepeatOnce, {0, 1, 2}, 3, false},
        {RepeatTrack, {0}, 0, true},
        {RepeatList, {0, 1, 2, 0}, 0, true},
        {RepeatNone, {0}, 0, false},
        {7, {0, 1, 2}, 3, false},   // an unknown mode plays the list once
    };
    for (const Case& c : cases) {
        JukeboxHandle box = MakeJukebox(jukebox(tracks("Short", 3), c.mode));
        EXPECT_EQ(heardSequence(1.75f), c.heard) << "mode " << c.mode;
        EXPECT_EQ(box.CurrentTrackId(), c.finalTrack) << "mode " << c.mode;
        EXPECT_EQ(playing(Step()) >= 0, c.playingAtEnd) << "mode " << c.mode;
        box.Stop();
        NewWorld();
    }
}

TEST_F(JukeboxSystemTest, ShuffleStartsAtRandomAndPlaysEveryTrackOncePerRound) {
    ComponentRecord record = jukebox(tracks("Short", 4), RepeatList);
    record.Set("Shuffle", uint8_t{1}).Set("InitialTrack", 2u);
    JukeboxHandle box = MakeJukebox(record);
    EXPECT_EQ(box.ShuffleList().size(), 3u);
    const std::vector<int> heard = heardSequence(3.9f);
    ASSERT_EQ(heard.size(), 8u);
    for (int round = 0; round < 2; ++round) {
        std::vector<int> order(heard.begin() + round * 4, heard.begin() + round * 4 + 4);
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3})) << "round " << round;
    }
}

TEST_F(JukeboxSystemTest, NothingPlaysWithoutStartPlayingOrWithTheInitialTrackOutside) {
    JukeboxHandle idle = MakeJukebox(jukebox(tracks("Short", 2), RepeatOnce, false));
    EXPECT_EQ(playing(Step()), -1);
    EXPECT_TRUE(idle.Stopped());
    idle.Play(1);
    Step();
    EXPECT_EQ(playing(Step()), 1);
    EXPECT_FALSE(idle.Stopped());
    idle.Stop();
    NewWorld();

    ComponentRecord outside = jukebox(tracks("Short", 2), RepeatOnce);
    outside.Set("InitialTrack", 5u);
    MakeJukebox(outside);
    EXPECT_EQ(playing(Step()), -1);
}

TEST_F(JukeboxSystemTest, CrossFadeMeetsHalfWayAndHandsTheListOver) {
    JukeboxHandle box = MakeJukebox(jukebox(tracks("Long", 2), RepeatOnce));
    box.CrossFade(0, 2.0f);   // the current track: nothing
    box.CrossFade(2, 2.0f);   // outside the list: nothing
    EXPECT_FALSE(box.Fading());
    box.CrossFade(1, 2.0f);
    std::vector<float> frame;
    for (int f = 0; f < 60; ++f) {
        frame = Step();
    }
    EXPECT_NEAR(ToneLevel(frame, TONES[0]), 0.25f, 0.02f);
    EXPECT_NEAR(ToneLevel(frame, TONES[1]), 0.25f, 0.02f);
    for (int f = 0; f < 61; ++f) {
        frame = Step();
    }
    EXPECT_FALSE(box.Fading());
    EXPECT_EQ(box.CurrentTrackId(), 1u);
    EXPECT_FALSE(box.Tracks()[0]->IsPlaying());
    EXPECT_NEAR(ToneLevel(Step(), TONES[1]), 0.5f, 0.02f);
}

TEST_F(JukeboxSystemTest, FadeOutStopsTheTrackAndKeepsItsIndex) {
    JukeboxHandle box = MakeJukebox(jukebox(tracks("Long", 2), RepeatList));
    box.FadeOut(1.28f);
    std::vector<float> frame;
    for (int f = 0; f < 38; ++f) {   // 0.633 s: about half-way
        frame = Step();
    }
    EXPECT_NEAR(ToneLevel(frame, TONES[0]), 0.25f, 0.03f);
    for (int f = 0; f < 40; ++f) {
        Step();
    }
    EXPECT_FALSE(box.Tracks()[0]->IsPlaying());
    EXPECT_EQ(box.CurrentTrackId(), 0u);
    EXPECT_EQ(playing(Step()), -1);

    // A fade of no length ends at the next update, with no volume that is not a number.
    box.Play(1);
    box.FadeOut(0.0f);
    Step();
    EXPECT_FALSE(box.Fading());
    EXPECT_FALSE(box.Tracks()[1]->IsPlaying());
    EXPECT_FLOAT_EQ(box.Tracks()[1]->Volume(), 0.0f);
}

TEST_F(JukeboxSystemTest, CuesLandOnTheBeatGridAndFireThroughTheCueEmitter) {
    MakeCueEmitter();
    JukeboxHandle box = MakeJukebox(jukebox({"Music/Minute.wav"}, RepeatOnce));
    Music* track = box.Tracks()[0];
    ASSERT_NEAR(track->TrackLengthSeconds(), 60.0, 1e-3);
    track->SetTrackPositionSecond(10.0);
    EXPECT_NEAR(box.QueueCueAtBeat(85, 4, "Chime", 0, 0.0f), 1.3333f, 1e-3f);
    ASSERT_EQ(box.CueQueue().size(), 1u);
    EXPECT_NEAR(box.CueQueue().front().time, 11.3333f, 1e-3f);

    SoundEmitterHandle cues;
    EntityHandle cueEntity;
    world_->EntityByName(cueEntity, "CueSoundEmitter");
    cues = cueEntity.Get<SoundEmitterHandle>();
    Step();
    EXPECT_FALSE(cues.IsPlaying("Chime"));
    track->SetTrackPositionSecond(11.34);
    Step();
    EXPECT_TRUE(box.CueQueue().empty());
    EXPECT_TRUE(cues.IsPlaying("Chime"));
    EXPECT_NEAR(ToneLevel(RenderFrame(), CHIME), 0.5f, 0.03f);

    // A grid of zero queues the cue for the next update.
    cues.StopAll();
    EXPECT_FLOAT_EQ(box.QueueCueAtBeat(0, 4, "Chime", 0, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(box.QueueEndCue(0, "Chime", 0.5f), 0.0f);
    Step();
    EXPECT_TRUE(box.CueQueue().empty());
    EXPECT_TRUE(cues.IsPlaying("Chime"));
    EXPECT_EQ(box.RMode(), uint32_t{RepeatNone});
}

TEST_F(JukeboxSystemTest, EndCueWaitsForTheGridOrTheEndAndFadesTheMusicOut) {
    MakeCueEmitter();
    JukeboxHandle box = MakeJukebox(jukebox({"Music/Minute.wav", "Music/Long1.wav"}, RepeatList));
    Music* track = box.Tracks()[0];
    track->SetTrackPositionSecond(50.0);
    EXPECT_NEAR(box.QueueEndCue(8, "Chime", 2.07f), 6.0f, 1e-3f);
    EXPECT_NEAR(box.CueQueue().back().time, 56.0f, 1e-3f);
    track->SetTrackPositionSecond(58.0);
    EXPECT_NEAR(box.QueueEndCue(8, "Chime", 2.07f), 2.0f, 1e-3f);
    EXPECT_NEAR(box.CueQueue().back().time, 60.0f, 1e-3f);
    box.CueQueue(std::list<Cue>{box.CueQueue().front()});

    track->SetTrackPositionSecond(56.0);
    Step();
    EXPECT_TRUE(box.Fading());
    EXPECT_EQ(box.RMode(), uint32_t{RepeatNone});
    for (int f = 0; f < 125; ++f) {
        Step();
    }
    EXPECT_FALSE(box.Fading());
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_EQ(box.CurrentTrackId(), 0u);
    EXPECT_EQ(playing(Step()), -1);
}

TEST_F(JukeboxSystemTest, RepeatedTrackWrapsCuesAndArenaCueRepeats) {
    MakeCueEmitter();
    JukeboxHandle box = MakeJukebox(jukebox({"Music/Minute.wav"}, RepeatOnce));
    box.ArenaStartCue("Chime");
    EXPECT_EQ(box.RMode(), uint32_t{RepeatTrack});
    box.CueQueue(std::list<Cue>{Cue{130.0f, "Chime", 0, 0.0f}});
    box.Tracks()[0]->SetTrackPositionSecond(59.995);
    Step();   // the track restarts
    ASSERT_EQ(box.CueQueue().size(), 1u);
    EXPECT_NEAR(box.CueQueue().front().time, 10.0f, 1e-3f);
    EXPECT_TRUE(box.Tracks()[0]->IsPlaying());
    EXPECT_LT(box.Tracks()[0]->GetTrackPositionSecond(), 1.0);
}

TEST_F(JukeboxSystemTest, CuesWithoutEmitterOrTrackAreHarmless) {
    JukeboxHandle box = MakeJukebox(jukebox({}, RepeatOnce));
    EXPECT_TRUE(box.Stopped());
    EXPECT_EQ(box.TrackName(0), "");
    EXPECT_FLOAT_EQ(box.QueueCueAtBeat(85, 4, "Chime", 0, 0.0f), 0.0f);   // counted from 0
    box.ArenaStartCue("Chime");   // no cue emitter: skipped
    Step();
    NewWorld();

    JukeboxHandle playing = MakeJukebox(jukebox({"Music/Long0.wav"}, RepeatOnce));
    EXPECT_EQ(playing.TrackName(0), "Music/Long0.wav");
    playing.QueueCueAtBeat(0, 0, "Chime", 0, 0.0f);
    Step();   // fired without an emitter: dropped
    EXPECT_TRUE(playing.CueQueue().empty());
}

}  // namespace
}  // namespace Talvek
