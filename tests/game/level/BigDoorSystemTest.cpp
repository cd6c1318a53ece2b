/*
 * Runs a door that sinks in two travels through its states, in frames of 1/60 s. A test builds the
 * entity tree, writes a status through the handle and steps the world; the system then moves the
 * door, shakes its child and drives the sound, rumble area and dust. The first travel passes on to
 * Holding by itself, and the door waits there for a status write. With the default data it sinks 2
 * units in 10 s, then 1 more in 3 s.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Random.h"
#include "game/level/BigDoorSystem.h"
#include "game/level/SoundAreaEmitterSystem.h"
#include "tests/game/level/LevelAudioFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;

class BigDoorSystemTest : public Testing::LevelAudioFixture {
protected:
    void SetUp() override {
        LevelAudioFixture::SetUp();
        // A fixed seed makes whatever draws from the shared generator repeat from run to run.
        Talvek::Random::Shared().Seed(3);
    }
    // The five shared dust entities, disabled.
    void makeDust() {
        for (int k = 1; k <= 5; ++k) {
            dust_[k - 1] = MakeTree({"ParticleDoor" + std::to_string(k),
                                     {placedAt({0, 0, 0}), ComponentRecord(Talvek::ComponentTypeId::ParticleSystem).Set("Enabled", 0u)},
                                     {}});
        }
    }
    // Looks at the graphics particle system behind each component, not at the authored record.
    // Needs makeDust first, which fills the handles.
    int dustEnabled() {
        int n = 0;
        for (const EntityHandle& e : dust_) {
            n += Get<Talvek::ParticleSystemHandle>(e).GraphicsParticleSystem()->Enabled() ? 1 : 0;
        }
        return n;
    }
    // A door at y 10 with a bars child at (1, 0.5, 1), the "DoorOpen" sound and a rumble area.
    EntityHandle door(const std::string& name, ComponentRecord data) {
        ComponentRecord area(SoundAreaEmitterSystem::Id);
        // The area starts switched off, so an active one later is the door's doing.
        area.Set("Active", static_cast<uint8_t>(0));
        return MakeTree({name,
                         {placedAt({4, 10, 6}), data, emitter({"DoorOpen"}, {"Sounds/Short.wav"}), area},
                         {{"Bars", {placedAt({1, 0.5f, 1})}, {}}}});
    }
    void run(float seconds) {
        // Rounds to whole frames, so a float just under a whole number does not lose one: 5 s less
        // 1/60 s is 299 frames.
        for (int f = 0, n = static_cast<int>(std::lround(seconds * 60.0f)); f < n; ++f) {
            Step();
        }
    }
    EntityHandle dust_[5];
};

TEST_F(BigDoorSystemTest, OpensInTwoTravelsWithSharedDustSoundAreaAndShake) {
    makeDust();
    const EntityHandle gate = door("Gate", ComponentRecord(BigDoorSystem::Id));
    // "Active" in the record is the status the door starts with, here 3 for Holding. The dust is
    // still off after the first step, so a holding door does not switch it on.
    const EntityHandle other = door("Other", ComponentRecord(BigDoorSystem::Id).Set("Active", static_cast<uint8_t>(3)));
    BigDoorHandle handle = Get<BigDoorHandle>(gate);
    Talvek::SoundEmitterHandle sound = Get<Talvek::SoundEmitterHandle>(gate);
    SoundAreaEmitterHandle area = Get<SoundAreaEmitterHandle>(gate);
    const EntityHandle bars = gate.Child(0);

    Step();
    EXPECT_EQ(handle.Status(), BigDoorSystem::Idle);
    EXPECT_VEC3(positionOf(gate), Vector3(4, 10, 6));
    EXPECT_EQ(dustEnabled(), 0);

    handle.Status(BigDoorSystem::StartRequested);
    Step();
    EXPECT_EQ(handle.Status(), BigDoorSystem::FirstTravel);
    EXPECT_EQ(dustEnabled(), 5);
    EXPECT_TRUE(sound.IsPlaying("DoorOpen"));
    EXPECT_EQ(area.Active(), 1);
    // The shake replaces x and z instead of adding to them: authored at 1, both now lie within
    // 0.02 of zero, while y keeps its 0.5.
    const Vector3 shaken = positionOf(bars);
    EXPECT_LE(std::abs(shaken.x), 0.02f);
    EXPECT_LE(std::abs(shaken.z), 0.02f);
    EXPECT_FLOAT_EQ(shaken.y, 0.5f);

    run(5.0f - 1.0f / 60.0f);   // half the first travel: eased, half the way down
    EXPECT_NEAR(positionOf(gate).y, 9.0f, 0.01f);
    EXPECT_FALSE(sound.IsPlaying("DoorOpen"));
    // With the single step and the 299 frames before, this makes 602, two more than the 600 of the
    // first travel, as slack for the summed float time.
    run(5.0f + 2.0f / 60.0f);
    EXPECT_EQ(handle.Status(), BigDoorSystem::Holding);
    EXPECT_NEAR(positionOf(gate).y, 8.0f, 0.01f);
    EXPECT_FLOAT_EQ(positionOf(gate).x, 4.0f);

    // Holding: it stays, the bars keep shaking.
    const float held = positionOf(gate).y;
    const Vector3 before = positionOf(bars);
    run(1.0f);
    EXPECT_EQ(handle.Status(), BigDoorSystem::Holding);
    EXPECT_FLOAT_EQ(positionOf(gate).y, held);
    EXPECT_NE(positionOf(bars).x, before.x);

    // Nothing else ends the hold in this test. The second travel starts from 8 and takes the door
    // 1 further down.
    handle.Status(BigDoorSystem::SecondTravel);
    run(3.0f + 2.0f / 60.0f);
    EXPECT_EQ(handle.Status(), BigDoorSystem::Idle);
    EXPECT_NEAR(positionOf(gate).y, 7.0f, 0.01f);
    EXPECT_TRUE(sound.IsPlaying("DoorOpen"));   // the second play
    EXPECT_EQ(area.Active(), 0);
    // Both doors share the dust: the first to finish switches it off for both.
    EXPECT_EQ(dustEnabled(), 0);
    EXPECT_EQ(Get<BigDoorHandle>(other).Status(), BigDoorSystem::Holding);
}

// Exact comparison is right here: bars that were not shaken keep the very values they were
// authored with.
bool authored(const Vector3& p) { return p.x == 1.0f && p.y == 0.5f && p.z == 1.0f; }

// Status changes a script may make at odd moments, and data the door must survive. No dust
// in these worlds: the empty particle handles are skipped.
TEST_F(BigDoorSystemTest, StatusTableOverOddDataAndCalls) {
    struct Call {
        int status;   // set before the run; -1 sets none
        float seconds;
    };
    const struct {
        const char* name;
        std::function<void(ComponentRecord&)> data;
        std::vector<Call> calls;
        // Expected height, starting from 10. Two seconds of the 10 s travel are a share of 0.2,
        // eased to 2 * 0.2 * 0.2 = 0.08 of the 2 units, which gives 9.84.
        float y;
        uint8_t status;
        bool barsAuthored;
    } cases[] = {
        {"status 5 idles", [](ComponentRecord&) {}, {{5, 2.0f}}, 10.0f, 5, true},
        {"no shake keeps the bars", [](ComponentRecord& r) { r.Set("ShakeChild", static_cast<uint8_t>(0)); }, {{1, 2.0f}},
         10.0f - 2.0f * 0.08f, 2, true},
        // The second travel takes the first's timer (5 s, past 3) and ends in its first frame,
        // from the authored height: the door stays where the first travel left it.
        {"second travel set while the first runs", [](ComponentRecord&) {}, {{1, 5.0f}, {4, 1.0f / 60.0f}}, 9.0f, 0, false},
        {"no first-travel time: on the target at once", [](ComponentRecord& r) { r.Set("Duration", 0.0f); },
         {{1, 1.0f / 60.0f}}, 8.0f, 3, false},
        {"negative duration, status 2 set directly", [](ComponentRecord& r) { r.Set("Duration", -1.0f); },
         {{2, 1.0f / 60.0f}}, 8.0f, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new door at height 10 with no time on its timer, so nothing carries
        // over from the row before.
        freshWorld();
        ComponentRecord data(BigDoorSystem::Id);
        c.data(data);
        const EntityHandle gate = door("Gate", data);
        BigDoorHandle handle = Get<BigDoorHandle>(gate);
        Step();
        for (const Call& call : c.calls) {
            if (call.status >= 0) {
                handle.Status(static_cast<uint8_t>(call.status));
            }
            run(call.seconds);
        }
        EXPECT_NEAR(positionOf(gate).y, c.y, 0.01f);
        EXPECT_EQ(handle.Status(), c.status);
        EXPECT_EQ(authored(positionOf(gate.Child(0))), c.barsAuthored);
    }
}

TEST_F(BigDoorSystemTest, ADoorWithoutTransformOrChildIsLeftAlone) {
    const EntityHandle bare = MakeTree({"Bare", {ComponentRecord(BigDoorSystem::Id).Set("Active", static_cast<uint8_t>(1))}, {}});
    const EntityHandle lone = MakeTree({"Lone", {placedAt({0, 3, 0}), ComponentRecord(BigDoorSystem::Id).Set("Active", static_cast<uint8_t>(1))}, {}});
    // 11 s outlast the 10 s first travel. The door without a child still sinks from 3 to 1, though
    // it has no sound or rumble area either.
    run(11.0f);
    EXPECT_EQ(Get<BigDoorHandle>(bare).Status(), BigDoorSystem::StartRequested);   // never updated
    EXPECT_EQ(Get<BigDoorHandle>(lone).Status(), BigDoorSystem::Holding);
    EXPECT_NEAR(positionOf(lone).y, 1.0f, 0.01f);
}

}  // namespace
}  // namespace Quillmoor
