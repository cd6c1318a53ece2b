/*
 * Checks the toxic moth from its swelling beside the player to its explosion, its white flash when
 * struck, and the timing of its flap sounds. The first fixture builds a swamp world and reads the
 * moth's state by component index. The second plays a moth through a loopback audio device and
 * finds the flaps by listening for their tone.
 */
#include "game/enemies/ToxicMothSystem.h"

#include "game/movement/FlockingSystem.h"
#include "tests/game/enemies/SwampFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class ToxicMothSystemTest : public SwampFixture {
protected:
    void SetUp() override {
        SwampFixture::SetUp();
        makePlayer({0, 1, 0});
        // The moths made below name this entity as their flocking goal, so it is made before them.
        make("Nest", {transformAt({5, 1, 5})});
    }
    Talvek::EntityHandle moth(const Vector3& at) {
        return make("ToxicMoth", {transformAt(at), combat("ENEMY", 10.0f, 0.2f), Record(ToxicMothSystem::Id),
                                  Record(FlockingSystem::Id).Set("GoalName", Talvek::FixedString("Nest"))});
    }
    ToxicMothSystem& moths() { return *static_cast<ToxicMothSystem*>(world_->SystemByType(ToxicMothSystem::Id)); }
    unsigned index(const Talvek::EntityHandle& e) { return *e.ComponentHandle(ToxicMothSystem::Id); }
    float playerHealth() { return of(player_).Health(); }
};

TEST_F(ToxicMothSystemTest, AMothNearThePlayerSwellsForOneSecondThenExplodes) {
    const Talvek::EntityHandle m = moth({0.3f, 1, 0});
    const FlockingHandle flock = handleOf<FlockingHandle>(m);
    // Taken before the first update, so that a glide home started by the swelling would show as a
    // changed duration.
    const float noReturn = flock.ReturnDuration();
    frames(1);
    ASSERT_TRUE(moths().Swelling(index(m)));
    // It stops where it is: no glide home.
    EXPECT_FALSE(flock.Enabled());
    EXPECT_FLOAT_EQ(flock.ReturnDuration(), noReturn);
    frames(30);
    const float half = handleOf<Talvek::TransformHandle>(m).Scale().x;
    EXPECT_GT(half, 1.25f);   // ease-out: past half the growth at half the time
    EXPECT_LT(half, 1.5f);
    EXPECT_FALSE(moths().Exploded(index(m)));
    // 1 + 30 + 27 = 58 frames, just short of the second; the four below bring it to 62, just past
    // it.
    frames(27);
    EXPECT_FALSE(moths().Exploded(index(m)));
    frames(4);
    EXPECT_TRUE(moths().Exploded(index(m)));
    EXPECT_NEAR(handleOf<Talvek::TransformHandle>(m).Scale().x, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(playerHealth(), 80.0f);
    EXPECT_FLOAT_EQ(of(m).Health(), 0.0f);
}

TEST_F(ToxicMothSystemTest, AKilledMothExplodesAtOnceAndSwellingIsNotCutShort) {
    const Talvek::EntityHandle far = moth({3, 1, 3});
    // About 0.46 from the player, near enough to swell, while the far one stands about 4.2 away.
    const Talvek::EntityHandle near = moth({0.45f, 1, 0.1f});
    frames(1);
    ASSERT_TRUE(moths().Swelling(index(near)));
    of(far).Health(0.0f);
    CombatHandle n = of(near);
    // The health is gone for both moths in the same frame, so only the swelling can explain why
    // one waits.
    n.Health(0.0f);   // killed while swelling: it still waits for its second
    frame(DT);
    EXPECT_TRUE(moths().Exploded(index(far)));
    EXPECT_FALSE(moths().Exploded(index(near)));
    EXPECT_FLOAT_EQ(playerHealth(), 100.0f);   // the far one's circle misses her
}

TEST_F(ToxicMothSystemTest, AStruckMothFlashesWhite) {
    const Talvek::EntityHandle m = moth({3, 1, 3});
    CombatHandle c = of(m);
    c.ReactionCode(2);
    frames(1);
    EXPECT_EQ(c.ReactionCode(), 0);
    EXPECT_EQ(c.Flash().mode, HitFlash::Fade);
    EXPECT_FLOAT_EQ(c.Flash().duration, ToxicMothSystem::FLASH_TIME);
}

}  // namespace
}  // namespace Quillmoor::Testing

#include "tests/game/level/LevelAudioFixture.h"

namespace Quillmoor::Testing {
namespace {

// A moth on the loopback device whose flaps are named apart: "Flap4" would be heard as such.
class ToxicMothSoundTest : public LevelAudioFixture {};

TEST_F(ToxicMothSoundTest, FlapsComeOneAndAHalfToTwoAndAHalfSecondsApartAndNeverAsFlapFour) {
    // A fixed seed gives the same random gaps in every run.
    Talvek::Random::Shared().Seed(11);
    const Talvek::EntityHandle moth =
        MakeTree({"ToxicMoth",
                  {placedAt({0, 0, 0}), ComponentRecord(CombatSystem::Id).Set("CombatType", Talvek::FixedString("ENEMY")),
                   emitter({"Flap1", "Flap2", "Flap3", "Flap4"}, {"Sounds/Short.wav", "Sounds/Short.wav", "Sounds/Short.wav", "Sounds/Short.wav"}),
                   ComponentRecord(ToxicMothSystem::Id)},
                  {}});
    Talvek::SoundEmitterHandle sound = Get<Talvek::SoundEmitterHandle>(moth);
    std::vector<int> flaps;
    bool sounding = false;
    for (int f = 0; f < 20 * 60; ++f) {
        const bool now = Talvek::Test::ToneLevel(Step(), 440.0) > 0.05f;
        // Counts only the change from silence to tone, so a flap that sounds for several frames is
        // entered once.
        if (now && !sounding) {
            flaps.push_back(f);
        }
        sounding = now;
        EXPECT_FALSE(sound.IsPlaying("Flap4")) << f;
    }
    // Gaps of at most 152 frames fit at least seven times into 1200.
    ASSERT_GE(flaps.size(), 7u);
    for (std::size_t k = 1; k < flaps.size(); ++k) {
        EXPECT_GE(flaps[k] - flaps[k - 1], 90) << k;    // at least 1.5 s
        // 2.5 s are 150 frames; two more allow for hearing a start late.
        EXPECT_LE(flaps[k] - flaps[k - 1], 152) << k;   // at most 2.5 s
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
