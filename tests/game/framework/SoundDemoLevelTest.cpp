// The baked demo level loaded without graphics on the loopback device: its music plays from
// the start, its wind comes in after its delay, a cue queued on the beat is heard there, and
// the torch's crackle falls off with the distance of "Player".
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AmbiencePlayerSystem.h"
#include "engine/audio/JukeboxSystem.h"
#include "engine/audio/Music.h"
#include "engine/audio/Sound.h"
#include "engine/foundation/math/Random.h"
#include "engine/world/GameFactory.h"
#include "game/framework/GameComponentTypes.h"
#include "tests/engine/audio/AudioWorldFixture.h"
#include "tests/support/TestPaths.h"

namespace Talvek {
namespace {

using Test::ToneLevel;

constexpr double DRONE = 110.0;   // the first track's lowest tone
constexpr double CHIME = 1320.0;

float rms(const std::vector<float>& frame) {
    double sum = 0.0;
    for (float s : frame) {
        sum += static_cast<double>(s) * s;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(frame.size())));
}

class SoundDemoLevelTest : public Test::AudioWorldFixture {
protected:
    void SetUp() override {
        AudioWorldFixture::SetUp();
        ASSERT_TRUE(DataLocation::AddLocation(Talvek::Test::DataDir()));
        Random::Shared().Seed(3);
        // As GameMain does first: the game's component types join the engine's.
        GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames, Quillmoor::ComponentTypeNameTable);
        world_ = std::make_unique<World>(GameFactory::WORLD_PHASES, ENGINE_SYSTEM_COUNT + Quillmoor::GAME_SYSTEM_COUNT);
        ASSERT_TRUE(world_->InitFile(DataLocation("Data/Worlds/healthy-level-1_v02.wld.bin")));
    }
    void TearDown() override {
        AudioWorldFixture::TearDown();
        // The game's tests after this one expect the file system the Game started.
        EXPECT_TRUE(DataLocation::Init());
    }
    template <class Handle>
    Handle Named(const char* name) {
        EntityHandle entity;
        world_->EntityByName(entity, name);
        EXPECT_TRUE(entity.Exists()) << name;
        return Get<Handle>(entity);
    }
    std::vector<float> StepTo(float seconds) {
        std::vector<float> last;
        while (elapsed_ + Talvek::Test::FRAME_TIME / 2 < seconds) {
            last = Step();
            elapsed_ += Talvek::Test::FRAME_TIME;
        }
        return last;
    }

    float elapsed_ = 0.0f;
};

TEST_F(SoundDemoLevelTest, MusicWindCuesAndTheTorchPlayInTheLevel) {
    JukeboxHandle jukebox = Named<JukeboxHandle>("Jukebox");
    ASSERT_EQ(jukebox.Tracks().size(), 2u);
    Music* track = jukebox.Tracks()[jukebox.CurrentTrackId()];
    EXPECT_TRUE(track->IsPlaying());
    EXPECT_NEAR(track->TrackLengthSeconds(), 20.0, 0.1);
    EXPECT_GT(ToneLevel(StepTo(0.5f), DRONE), 0.02f);

    // The music muted, what is left is the wind: silent before its 1 s delay, then rising.
    AudioManager::Instance().MusicVolume(0.0f);
    EXPECT_LT(rms(StepTo(0.95f)), 1e-4f);
    const float early = rms(StepTo(1.6f));
    const float later = rms(StepTo(2.9f));
    EXPECT_GT(early, 1e-4f);
    EXPECT_GT(later, early * 1.5f);

    // A cue queued by the test is heard on its beat (85 a minute, every 4 beats).
    SoundEmitterHandle cues = Named<SoundEmitterHandle>("CueSoundEmitter");
    const float wait = jukebox.QueueCueAtBeat(85, 4, "Chime", 0, 0.0f);
    const float beat = elapsed_ + wait;
    ASSERT_GT(wait, 0.0f);
    StepTo(beat - 0.05f);
    EXPECT_FALSE(cues.IsPlaying("Chime"));
    StepTo(beat + 0.05f);
    EXPECT_TRUE(cues.IsPlaying("Chime"));
    EXPECT_GT(ToneLevel(RenderFrame(), CHIME), 0.05f);

    // The torch's crackle, played with "Player" near and then far, with the wind stopped.
    AmbiencePlayerHandle wind = Named<AmbiencePlayerHandle>("Wind");
    world_->SystemByType(AmbiencePlayerSystem::Id)->DeinitComponent(wind.Component());
    wind.Ambience()->Stop();
    cues.StopAll();
    SoundEmitterHandle torch = Named<SoundEmitterHandle>("Torch");
    TransformHandle player = Named<TransformHandle>("Player");
    const Vector3 at = torch.Transform().WorldPosition();
    auto heard = [&](float away) {
        player.Position(at + Vector3(away, 0, 0));
        world_->Update(0.0f);
        torch.Play("Crackle", -1.0f);
        float level = 0.0f;
        for (int f = 0; f < 30; ++f) {
            level += rms(RenderFrame());
        }
        torch.Stop("Crackle");
        RenderFrame();
        return level;
    };
    const float near = heard(3.0f);
    const float far = heard(15.0f);
    EXPECT_GT(near, 0.0f);
    EXPECT_NEAR(far / near, 1.0f - 10.0f / 15.0f, 0.1f);
    EXPECT_EQ(heard(25.0f), 0.0f);
}

}  // namespace
}  // namespace Talvek
