/*
 * Checks an area that starts its sounds at random intervals, with a volume that depends on how far
 * the entity named Player is from it. Tests place both, run frames with Step, and either measure
 * the tone in a frame's output or ask the component and its sounds. The expected level is the
 * tone's amplitude times the area's volume times the fade. The audio manager is shared between
 * worlds, while each test starts with a new world.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/audio/Sound.h"
#include "engine/foundation/math/Random.h"
#include "engine/world/GameFactory.h"
#include "game/framework/GameComponentTypes.h"
#include "game/level/SoundAreaEmitterSystem.h"
#include "tests/engine/audio/AudioWorldFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::FixedString;
using Talvek::Vector3;
using Talvek::Test::ComponentRecord;

constexpr double TONE = 600.0;   // whole periods in a 1/60 s frame

class SoundAreaEmitterSystemTest : public Talvek::Test::AudioWorldFixture {
protected:
    // Static functions don't override, so the base set-up has to be called by name. The one-second
    // tone file is written once and shared by the whole suite.
    static void SetUpTestSuite() {
        AudioWorldFixture::SetUpTestSuite();
        write("Sounds/Drip.wav", Talvek::Test::ToneWav(TONE, 1.0));
    }
    void SetUp() override {
        AudioWorldFixture::SetUp();
        // The game's types are registered first because freshWorld replaces the base world with
        // one that must have room for them.
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        freshWorld();
        Talvek::Random::Shared().Seed(7);
    }
    // An empty world of the game's type count, every sound stopped.
    void freshWorld() {
        // Shut down before the assignment, which builds the new world before it destroys the old
        // one. Handles into the old world, player_ included, must not be used after this.
        world_->Deinit();
        world_ = std::make_unique<Talvek::World>(Talvek::GameFactory::WORLD_PHASES, 256);
        Talvek::AudioManager::Instance().StopAll();
    }
    static ComponentRecord placedAt(const Vector3& p) { return ComponentRecord(Talvek::ComponentTypeId::Transform).Set("Position", p); }
    // An area at the origin hearing 20 out, full within 5.
    static ComponentRecord area(const std::vector<FixedString>& paths, const std::vector<float>& volumes, float minGap, float maxGap) {
        ComponentRecord r(SoundAreaEmitterSystem::Id);
        // MinHeardDistance is the outer radius and MaxHeardDistance the inner one, so the Min
        // value is the larger.
        r.Set("MinHeardDistance", 20.0f).Set("MaxHeardDistance", 5.0f).Set("MinPlayInterval", minGap).Set("MaxPlayInterval", maxGap);
        r.SetArray("FilePath", paths);
        if (!volumes.empty()) {
            r.SetArray("Volume", volumes);
        }
        return r;
    }
    void movePlayer(float x) {
        Talvek::TransformHandle t = player_.Get<Talvek::TransformHandle>();
        t.Position(Vector3(x, 0, 0));
    }
    EntityHandle player_;
};

TEST_F(SoundAreaEmitterSystemTest, TheFadeRunsFromTheInnerRadiusToTheOuterOne) {
    player_ = Make("Player", {placedAt({5, 0, 0})});
    // A gap of 100 s allows one start only, and the eight frames below fit well inside the
    // one-second tone.
    const EntityHandle pit = Make("Pit", {placedAt({0, 0, 0}), area({"Sounds/Drip.wav"}, {0.8f}, 100.0f, 100.0f)});
    const struct {
        float distance;
        float level;   // half-scale tone × 0.8 × fade
    } cases[] = {{5.0f, 0.4f}, {12.5f, 0.2f}, {25.0f, 0.0f}, {3.0f, 0.4f}};
    // At 12.5 the fade is (20 - 12.5) / (20 - 5) = 0.5, so the level is 0.5 × 0.8 × 0.5 = 0.2.
    // Beyond 20 the fade is held at 0 and within 5 at 1.
    for (const auto& c : cases) {
        movePlayer(c.distance);
        Step();
        EXPECT_NEAR(Talvek::Test::ToneLevel(Step(), TONE), c.level, 0.02f) << c.distance;
    }
    EXPECT_EQ(Get<SoundAreaEmitterHandle>(pit).Sounds().size(), 1u);
}

TEST_F(SoundAreaEmitterSystemTest, NothingStartsOutOfRangeOrWithoutSoundsOrPlayer) {
    // Out of range; an area without files in range fades but starts nothing.
    player_ = Make("Player", {placedAt({25, 0, 0})});
    // Zero gaps take the countdown out of the test: the distance of 25 is what keeps the sound
    // from starting.
    const EntityHandle far = Make("Far", {placedAt({0, 0, 0}), area({"Sounds/Drip.wav"}, {}, 0.0f, 0.0f)});
    const EntityHandle none = Make("None", {placedAt({25, 0, 0}), area({}, {}, 0.0f, 0.0f)});
    for (int f = 0; f < 30; ++f) {
        Step();
    }
    EXPECT_FALSE(Get<SoundAreaEmitterHandle>(far).Sounds()[0]->IsPlaying());
    EXPECT_FLOAT_EQ(Get<SoundAreaEmitterHandle>(none).Fade(), 1.0f);   // in range, nothing to start

    freshWorld();
    const EntityHandle lonely = Make("Lonely", {placedAt({0, 0, 0}), area({"Sounds/Drip.wav"}, {}, 0.0f, 0.0f)});
    Step();
    EXPECT_FALSE(Get<SoundAreaEmitterHandle>(lonely).Sounds()[0]->IsPlaying());   // no "Player"
}

TEST_F(SoundAreaEmitterSystemTest, VolumesArePaddedWithOne) {
    player_ = Make("Player", {placedAt({50, 0, 0})});
    const EntityHandle e = Make("Two", {placedAt({0, 0, 0}), area({"Sounds/Drip.wav", "Sounds/Short.wav"}, {0.5f}, 0, 0)});
    // No frame has run, so these are the volumes before a fade is applied.
    const auto& sounds = Get<SoundAreaEmitterHandle>(e).Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_FLOAT_EQ(sounds[0]->Volume(), 0.5f);
    EXPECT_FLOAT_EQ(sounds[1]->Volume(), 1.0f);
}

TEST_F(SoundAreaEmitterSystemTest, StartsComeTwoToSixSecondsApart) {
    player_ = Make("Player", {placedAt({0, 0, 0})});
    const EntityHandle e = Make("Drips", {placedAt({0, 0, 0}), area({"Sounds/Short.wav"}, {}, 2.0f, 6.0f)});
    Talvek::Sound* drip = Get<SoundAreaEmitterHandle>(e).Sounds()[0];
    std::vector<int> starts;
    bool was = false;
    for (int f = 0; f < 60 * 60; ++f) {
        Step();
        const bool now = drip->IsPlaying();
        if (now && !was) {
            starts.push_back(f);
        }
        was = now;
    }
    // Even if each gap were the longest, starts at 0, 6, 12 and so on up to 54 s make 10 within
    // the 60 s run.
    ASSERT_GE(starts.size(), 10u);
    EXPECT_EQ(starts.front(), 0);   // the countdown starts at 0
    for (std::size_t n = 1; n < starts.size(); ++n) {
        const float gap = (starts[n] - starts[n - 1]) / 60.0f;
        EXPECT_GE(gap, 2.0f - 1.0f / 60.0f);
        EXPECT_LE(gap, 6.0f + 1.0f / 60.0f);
    }
}

TEST_F(SoundAreaEmitterSystemTest, SwitchedOffMidSoundItPlaysOnAtItsLastVolume) {
    player_ = Make("Player", {placedAt({12.5f, 0, 0})});
    const EntityHandle pit = Make("Pit", {placedAt({0, 0, 0}), area({"Sounds/Drip.wav"}, {0.8f}, 100.0f, 100.0f)});
    Step();
    Testing::NativeMachine vm(world_.get());
    vm.Call(&SoundAreaEmitterSystem::SetAlive, [&](HSQUIRRELVM v) {
        sq_pushinteger(v, pit.Handle());
        sq_pushbool(v, SQFalse);
    });
    EXPECT_EQ(Get<SoundAreaEmitterHandle>(pit).Active(), 0u);
    // An active area would give 0.4 at this distance; the switched-off one leaves the sound at the
    // 0.2 it had at 12.5.
    movePlayer(3.0f);
    Step();
    EXPECT_NEAR(Talvek::Test::ToneLevel(Step(), TONE), 0.2f, 0.02f);
}

}  // namespace
}  // namespace Quillmoor
