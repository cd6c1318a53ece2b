#include <gtest/gtest.h>

#include "game/level/TranslationDriverSystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr unsigned TD = ComponentTypeId::TranslationDriver;
constexpr float DT = 0.25f;

class TranslationDriverSystemTest : public Testing::EntityFixture {
protected:
    EntityHandle driver(const Vector3& at, Record data) {
        return make("Beam", {transformAt(at), data.Set("GoalPosition", Vector3(4, 0, 0)).Set("EndTime", 2.0f)});
    }
    static float x(const EntityHandle& e) { return handleOf<Talvek::TransformHandle>(e).Position().x; }
    static void enable(const EntityHandle& e, bool on) { handleOf<TranslationDriverHandle>(e).Enable(on); }
};

// The n-th frame after switching on shows the time before it: x = 4 (n − 1) dt / 2, then the goal.
TEST_F(TranslationDriverSystemTest, RunsTheCurveFromWhereItWasSwitchedOnAndHoldsTheGoal) {
    const EntityHandle e = driver({0, 0, 0}, Record(TD));
    frame(DT);
    EXPECT_FLOAT_EQ(x(e), 0.0f);   // off: not moved, no time counted
    enable(e, true);
    for (int n = 1; n <= 14; ++n) {
        frame(DT);
        EXPECT_FLOAT_EQ(x(e), n <= 9 ? 0.5f * (n - 1) : 4.0f) << "frame " << n;
    }
    EXPECT_FLOAT_EQ(handleOf<TranslationDriverHandle>(e).Elapsed(), 14 * DT);   // grows past the end
}

TEST_F(TranslationDriverSystemTest, TheCurveFollowsInterTypeUnknownOnesAreLinear) {
    const struct {
        uint32_t type;
        float x;   // at half time
    } cases[] = {{0, 2.0f}, {1, 1.0f}, {2, 3.0f}, {3, 2.0f}, {4, 0.5f}, {8, 2.0f}, {1000, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        resetWorld();
        const EntityHandle e = driver({0, 0, 0}, Record(TD).Set("InterType", c.type));
        enable(e, true);
        for (int n = 0; n < 5; ++n) {
            frame(DT);   // the fifth frame shows elapsed 1
        }
        EXPECT_FLOAT_EQ(x(e), c.x);
    }
}

TEST_F(TranslationDriverSystemTest, SwitchingOnKeepsTheElapsedTime) {
    // A finished run switched on again from elsewhere jumps onto the goal in its first frame.
    const EntityHandle done = driver({0, 0, 0}, Record(TD));
    enable(done, true);
    for (int n = 0; n < 10; ++n) frame(DT);
    enable(done, false);
    handleOf<Talvek::TransformHandle>(done).Position(Vector3(1, 0, 0));
    frame(DT);
    EXPECT_FLOAT_EQ(x(done), 1.0f);
    enable(done, true);
    frame(DT);
    EXPECT_FLOAT_EQ(x(done), 4.0f);

    // "Enable" in the data starts at once from the origin, not from where the entity stands.
    resetWorld();
    const EntityHandle data = driver({2, 0, 0}, Record(TD).Set<uint32_t>("Enable", 1));
    frame(DT);
    EXPECT_FLOAT_EQ(x(data), 0.0f);
}

TEST_F(TranslationDriverSystemTest, ARunOfNoTimeStandsOnTheGoalAtOnce) {
    for (const float end : {0.0f, -1.0f}) {
        resetWorld();
        const EntityHandle e = make("Beam", {transformAt({0, 0, 0}), Record(TD).Set("GoalPosition", Vector3(4, 0, 0)).Set("EndTime", end)});
        enable(e, true);
        frame(0.0f);
        EXPECT_FLOAT_EQ(x(e), 4.0f) << end;
    }
}

}  // namespace
}  // namespace Quillmoor
