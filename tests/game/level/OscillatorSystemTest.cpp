#include <gtest/gtest.h>

#include "game/level/OscillatorSystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr unsigned OS = ComponentTypeId::Oscillator;

class OscillatorSystemTest : public Testing::EntityFixture {
protected:
    EntityHandle lantern(const Vector3& start, const Vector3& end, float period) {
        return make("Lantern", {transformAt({5, 5, 5}), Record(OS).Set("Start", start).Set("End", end).Set("Period", period)});
    }
    static float y(const EntityHandle& e) { return handleOf<Talvek::TransformHandle>(e).Position().y; }
    const OscillatorSystem& system() const { return *static_cast<const OscillatorSystem*>(world_->SystemByType(OS)); }
};

TEST_F(OscillatorSystemTest, EasesOutAndBackWithTheEndsSwappedPerLeg) {
    const EntityHandle e = lantern({0, 0, 0}, {0, 2, 0}, 2.0f);
    EXPECT_FLOAT_EQ(y(e), 0.0f);   // placed at "Start" on awake
    const unsigned i = *e.ComponentHandle(OS);
    const struct {
        float dt;
        float y;
        Vector3 from;
    } steps[] = {
        {0.5f, 0.25f, {0, 0, 0}},    // EaseSquareInOut(0.25) = 0.125
        {0.5f, 1.0f, {0, 0, 0}},     // half way at elapsed 1
        {1.0f, 2.0f, {0, 2, 0}},     // the far end in the frame the leg completes; ends swap
        {1.0f, 1.0f, {0, 2, 0}},     // heading back
        {1.0f, 0.0f, {0, 0, 0}},
    };
    for (const auto& s : steps) {
        frame(s.dt);
        EXPECT_NEAR(y(e), s.y, 1e-5f);
        EXPECT_VEC3(system().From(i), s.from);
    }
    // "Start" and "End" are the columns: read back after an odd number of legs they are swapped.
    frame(2.0f);
    EXPECT_VEC3(system().From(i), Vector3(0, 2, 0));
    EXPECT_VEC3(system().To(i), Vector3(0, 0, 0));
}

// Frames longer than the period, and no period at all (also with dt 0), end a leg each frame.
TEST_F(OscillatorSystemTest, EveryFrameEndsALegWhenThePeriodIsShortOrNone) {
    for (const float period : {0.5f, 0.0f, -1.0f}) {
        for (const float dt : {1.0f, 0.0f}) {
            if (period > 0.0f && dt == 0.0f) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "period " << period << " dt " << dt);
            resetWorld();
            const EntityHandle e = lantern({0, 0, 0}, {0, 2, 0}, period);
            for (const float expected : {2.0f, 0.0f, 2.0f}) {
                frame(dt);
                EXPECT_FLOAT_EQ(y(e), expected);
            }
        }
    }
}

TEST_F(OscillatorSystemTest, EqualEndsKeepTheEntityStill) {
    const EntityHandle e = lantern({1, 3, 1}, {1, 3, 1}, 1.0f);
    for (int f = 0; f < 90; ++f) {
        frame();
        ASSERT_FLOAT_EQ(y(e), 3.0f);
    }
}

}  // namespace
}  // namespace Quillmoor
