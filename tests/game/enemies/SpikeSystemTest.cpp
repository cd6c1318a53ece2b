/*
 * Follows a spike through rising, striking, waiting, sinking and removal, with fighters placed
 * just inside and just outside its reach. Heights and health are checked after steps of 0.1 s, so
 * each phase change falls on a known frame. A second test sets all three durations to zero, where
 * a plain division by the duration would give NaN.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/CombatSystem.h"
#include "game/enemies/SpikeSystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr float DT = 0.1f;

class SpikeSystemTest : public Testing::EntityFixture {
protected:
    // The body radius of 0.5 adds to the spike's radius of 2, so a fighter is hit up to 2.5 units
    // away.
    EntityHandle fighter(const char* name, const char* side, float x) {
        return make(name, {transformAt({x, 0, 0}), Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString(side))
                                                       .Set("Health", 100.0f).Set("Radius", 0.5f)});
    }
    EntityHandle spike(float start, float wait, float end) {
        return make("Spike", {transformAt({0, 0, 0}), Record(SpikeSystem::Id).Set("StartTime", start).Set("WaitTime", wait)
                                                          .Set("EndTime", end).Set("RaiseHeight", 2.0f).Set("Dmg", 2.0f)
                                                          .Set("Radius", 2.0f)});
    }
    static float health(const EntityHandle& e) { return handleOf<CombatHandle>(e).Health(); }
    static float y(const EntityHandle& e) { return handleOf<Talvek::TransformHandle>(e).Position().y; }
};

TEST_F(SpikeSystemTest, RisesStrikesOnceWaitsSinksAndGoes) {
    const EntityHandle player = fighter("Player", "PLAYER", 1.0f);
    const EntityHandle enemy = fighter("Near", "ENEMY", -2.4f);    // 2 + 0.5 reach: inside
    const EntityHandle far = fighter("Far", "ENEMY", 2.6f);        // just outside
    const EntityHandle s = spike(0.5f, 0.3f, 0.4f);
    // The component's index in its system, which PhaseOf takes; it is read while the spike is
    // alive.
    const unsigned i = *s.ComponentHandle(SpikeSystem::Id);
    const auto& system = *static_cast<const SpikeSystem*>(world_->SystemByType(SpikeSystem::Id));
    // Rising linearly from 2 below the ground (0 without a tile map).
    const float rising[] = {-1.6f, -1.2f, -0.8f, -0.4f};
    // Each frame is a fifth of the 0.5 s rise and lifts the spike by 0.4 of its 2 units.
    for (const float expected : rising) {
        frame(DT);
        EXPECT_NEAR(y(s), expected, 1e-4f);
    }
    EXPECT_FLOAT_EQ(health(player), 100.0f);
    frame(DT);   // 0.5 s: the strike, the position left as it was
    EXPECT_EQ(system.PhaseOf(i), SpikeSystem::Up);
    EXPECT_NEAR(y(s), -0.4f, 1e-4f);
    EXPECT_FLOAT_EQ(health(player), 98.0f);
    // The same Dmg of 2 costs the player 2 health and this enemy 40, so the two sides need
    // separate expectations.
    EXPECT_FLOAT_EQ(health(enemy), 60.0f);
    EXPECT_FLOAT_EQ(health(far), 100.0f);
    // The first waiting frame closes the gap from -0.4 to full height. The third completes the 0.3
    // s and changes the phase, but the spike does not move down until the next frame.
    for (int f = 0; f < 3; ++f) {
        frame(DT);
        EXPECT_NEAR(y(s), 0.0f, 1e-4f);
    }
    EXPECT_EQ(system.PhaseOf(i), SpikeSystem::Sinking);
    frame(DT);
    // A quarter of the 0.4 s sink time has passed, so the spike is down a quarter of its 2 units.
    EXPECT_NEAR(y(s), -0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(health(player), 98.0f) << "one strike";
    for (int f = 0; f < 3; ++f) {
        frame(DT);
    }
    // The frame of the destruction request stands at full height; the entity goes next.
    EXPECT_NEAR(y(s), 0.0f, 1e-4f);
    // Carries out the queued destruction; until then the handle is still valid, which the height
    // check above relies on.
    world_->ProcessQueues();
    EXPECT_FALSE(world_->IsLive(s.Handle()));
}

// No rise time strikes at once; no sink time stands at full height, never 0 / 0.
TEST_F(SpikeSystemTest, NoRiseOrSinkTimeStaysFinite) {
    const EntityHandle player = fighter("Player", "PLAYER", 0.0f);
    const EntityHandle s = spike(0.0f, 0.0f, 0.0f);
    frame(DT);
    EXPECT_FLOAT_EQ(health(player), 98.0f);
    // These two frames take the spike through its empty wait and sink phases, where the zero
    // durations come into play.
    frame(DT);
    frame(DT);
    EXPECT_TRUE(std::isfinite(y(s)));
    EXPECT_NEAR(y(s), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace Quillmoor
