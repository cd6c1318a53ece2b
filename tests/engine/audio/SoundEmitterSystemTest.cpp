#include "engine/audio/SoundEmitterSystem.h"

#include <gtest/gtest.h>

#include "engine/audio/Sound.h"
#include "tests/engine/audio/AudioWorldFixture.h"

namespace Talvek {
namespace {

using Test::ComponentRecord;
using Test::ToneLevel;

constexpr double LOW = 600.0;    // "Sounds/Low.wav"
constexpr double HIGH = 840.0;   // "Sounds/High.wav"

ComponentRecord placedAt(const Vector3& position) {
    return ComponentRecord(TransformSystem::Id).Set("Position", position);
}

ComponentRecord emitter(const std::vector<FixedString>& names, const std::vector<FixedString>& paths,
                        const std::vector<float>& volumes = {}) {
    ComponentRecord record(SoundEmitterSystem::Id);
    record.SetArray("Name", names).SetArray("FilePath", paths);
    if (!volumes.empty()) {
        record.SetArray("Volume", volumes);
    }
    return record;
}

class SoundEmitterSystemTest : public Test::AudioWorldFixture {
protected:
    static void SetUpTestSuite() {
        AudioManagerFixture::SetUpTestSuite();
        write("Sounds/Low.wav", Talvek::Test::ToneWav(LOW, 1.0));
        write("Sounds/High.wav", Talvek::Test::ToneWav(HIGH, 1.0));
    }

    // The level of a tone two frames after the play (the mixer glides into a new gain).
    float heard(double hertz) {
        RenderFrame();
        return ToneLevel(RenderFrame(), hertz);
    }
};

TEST_F(SoundEmitterSystemTest, ThreeDVolumeFallsOffBetweenTheNearAndTheFarLimit) {
    struct Case {
        float far;    // "MinHeardDistance"
        float near;   // "MaxHeardDistance"
        float distance;
        float fraction;
    };
    const Case cases[] = {
        {20, 5, 3, 1},    {20, 5, 12.5f, 0.5f}, {20, 5, 20, 0}, {20, 5, 21, 0},
        {5, 20, 4.9f, 1}, {5, 20, 6, 0},          // far below near: full, then silent
        {1, 1, 0.5f, 1},  {1, 1, 2, 0},           // the defaults
    };
    Make("Player", {placedAt(Vector3(0, 0, 0))});
    int n = 0;
    for (const Case& c : cases) {
        ComponentRecord record = emitter({"Crackle"}, {"Sounds/Low.wav"});
        record.Set("Is3D", uint8_t{1});
        if (c.far != 1 || c.near != 1) {
            record.Set("MinHeardDistance", c.far).Set("MaxHeardDistance", c.near);
        }
        EntityHandle torch = Make("Torch" + std::to_string(n++), {placedAt(Vector3(0, c.distance * 0.6f, c.distance * 0.8f)), record});
        world_->Update(0.0f);   // the world matrices
        auto handle = Get<SoundEmitterHandle>(torch);
        handle.Play("Crackle", 1.0f);
        EXPECT_NEAR(heard(LOW), 0.5f * c.fraction, 0.02f) << "far " << c.far << " near " << c.near << " at " << c.distance;
        handle.StopAll();
    }
}

TEST_F(SoundEmitterSystemTest, VolumeIsFixedWhenTheSoundStartsAndListenerIsFoundAtEachInit) {
    ComponentRecord record = emitter({"Crackle"}, {"Sounds/Low.wav"});
    record.Set("Is3D", uint8_t{1}).Set("MinHeardDistance", 20.0f).Set("MaxHeardDistance", 5.0f);
    // Made before "Player" exists: no listener, so no attenuation.
    EntityHandle early = Make("Early", {placedAt(Vector3(12.5f, 0, 0)), record});
    EntityHandle player = Make("Player", {placedAt(Vector3(0, 0, 0))});
    world_->Update(0.0f);
    auto earlyEmitter = Get<SoundEmitterHandle>(early);
    earlyEmitter.Play("Crackle", 1.0f);
    EXPECT_NEAR(heard(LOW), 0.5f, 0.02f);
    earlyEmitter.Stop("Crackle");

    // A later initialisation finds "Player", for every emitter of the system.
    Make("Late", {placedAt(Vector3(0, 0, 0)), emitter({"Other"}, {"Sounds/High.wav"})});
    earlyEmitter.Play("Crackle", 1.0f);
    EXPECT_NEAR(heard(LOW), 0.25f, 0.02f);

    // The player walks up to the emitter: the playing sound keeps its volume.
    TransformHandle listener = player.Get<TransformHandle>();
    listener.Position(Vector3(12.5f, 0, 0));
    world_->Update(0.0f);
    EXPECT_NEAR(heard(LOW), 0.25f, 0.02f);
}

TEST_F(SoundEmitterSystemTest, DefaultAndExplicitVolumes) {
    EntityHandle entity = Make("Box", {emitter({"Hit", "Miss"}, {"Sounds/Low.wav", "Sounds/High.wav"}, {0.6f})});
    auto box = Get<SoundEmitterHandle>(entity);
    EXPECT_FLOAT_EQ(box.GetVolume("Hit"), 0.6f);
    EXPECT_FLOAT_EQ(box.GetVolume("Miss"), 1.0f);   // a short Volume array is filled with 1
    EXPECT_FLOAT_EQ(box.GetVolume("Nothing"), -1.0f);

    box.Play("Hit", -1.0f);
    EXPECT_NEAR(heard(LOW), 0.3f, 0.02f);
    box.Play("Hit", 0.0f);
    EXPECT_NEAR(heard(LOW), 0.0f, 0.01f);
    EXPECT_TRUE(box.IsPlaying("Hit"));   // a silent play still plays

    box.SetVolume("Hit", 0.3f);
    EXPECT_FLOAT_EQ(box.GetVolume("Hit"), 0.3f);
    box.Play("Hit", -1.0f);
    box.Play("Miss", -1.0f);
    RenderFrame();
    const std::vector<float> frame = RenderFrame();
    EXPECT_NEAR(ToneLevel(frame, LOW), 0.15f, 0.02f);
    EXPECT_NEAR(ToneLevel(frame, HIGH), 0.5f, 0.02f);

    box.SetVolume("Nothing", 0.5f);   // unknown names change nothing
    box.Play("Nothing", 1.0f);
    box.Stop("Nothing");
    EXPECT_FALSE(box.IsPlaying("Nothing"));
    box.StopAll();
    EXPECT_FALSE(box.IsPlaying("Hit"));
    EXPECT_FALSE(box.IsPlaying("Miss"));
}

TEST_F(SoundEmitterSystemTest, FirstNameWinsAndEmptyOrNamelessPathsAreSkipped) {
    EntityHandle entity = Make("Box", {emitter({"A", "A", "B"},
                                               {"Sounds/Low.wav", "Sounds/High.wav", "", "Sounds/High.wav"})});
    auto box = Get<SoundEmitterHandle>(entity);
    EXPECT_EQ(box.SoundTable().Size(), 1u);
    EXPECT_FLOAT_EQ(box.GetVolume("B"), -1.0f);
    box.Play("A", -1.0f);
    RenderFrame();
    const std::vector<float> frame = RenderFrame();
    EXPECT_NEAR(ToneLevel(frame, LOW), 0.5f, 0.02f);
    EXPECT_NEAR(ToneLevel(frame, HIGH), 0.0f, 0.01f);
}

TEST_F(SoundEmitterSystemTest, PlayRestartsAPlayingSoundAndDeinitForgetsTheTable) {
    EntityHandle entity = Make("Box", {emitter({"Hit"}, {"Sounds/Low.wav"})});
    auto box = Get<SoundEmitterHandle>(entity);
    box.Play("Hit", -1.0f);
    Talvek::Test::Render(44100 * 7 / 10);
    box.Play("Hit", -1.0f);
    Talvek::Test::Render(44100 * 7 / 10);   // 1.4 s after the first start, 0.7 s after the second
    EXPECT_TRUE(box.IsPlaying("Hit"));
    Talvek::Test::Render(44100 * 4 / 10);
    EXPECT_FALSE(box.IsPlaying("Hit"));
    box.Play("Hit", -1.0f);   // an ended sound simply starts again
    EXPECT_TRUE(box.IsPlaying("Hit"));


    world_->SystemByType(SoundEmitterSystem::Id)->DeinitComponent(box.Component());
    EXPECT_TRUE(box.SoundTable().Empty());
}

}  // namespace
}  // namespace Talvek
