#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/level/MovingPlatformSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr unsigned MP = ComponentTypeId::MovingPlatform;
constexpr float DT = 0.25f;   // exact in binary: leg and pause ends fall on whole frames

class MovingPlatformSystemTest : public Testing::EntityFixture {
protected:
    // A platform at the origin going to (8, 0, 0): 2 units a second, 16 frames a leg, 4 of pause.
    // A frame of no time first: the body joins the physics world at a frame's commit.
    EntityHandle platform(Record data = Record(MP)) {
        const EntityHandle lift = make("Lift", {transformAt({0, 0, 0}), Record(ComponentTypeId::KinematicBody),
                             data.Set("EndPos", Vector3(8, 0, 0))});
        frame(0.0f);
        return lift;
    }
    static float x(const EntityHandle& e) { return handleOf<KinematicBodyHandle>(e).Body()->position_.x; }
    static MovingPlatformHandle mover(const EntityHandle& e) { return handleOf<MovingPlatformHandle>(e); }
    std::vector<float> run(const EntityHandle& e, int frames) {
        std::vector<float> xs;
        for (int f = 0; f < frames; ++f) {
            frame(DT);
            xs.push_back(x(e));
        }
        return xs;
    }
};

// The body's x after each frame: a leg's last frame lands on the end, where each pause rests.
TEST_F(MovingPlatformSystemTest, ShuttlesAtConstantSpeedWithPausesAtBothEnds) {
    const EntityHandle lift = platform();
    ASSERT_TRUE(handleOf<KinematicBodyHandle>(lift).Body()->Has(PhysicsBody::FullHeightSync));
    const std::vector<float> xs = run(lift, 57);
    std::vector<float> expected;
    for (int n = 1; n <= 15; ++n) expected.push_back(0.5f * n);            // out
    for (int n = 0; n < 5; ++n) expected.push_back(8.0f);                 // at 8, pause
    for (int n = 1; n <= 15; ++n) expected.push_back(8.0f - 0.5f * n);    // back
    for (int n = 0; n < 5; ++n) expected.push_back(0.0f);                 // at 0, pause
    for (int n = 1; n <= 15; ++n) expected.push_back(0.5f * n);           // out again
    expected.push_back(8.0f);
    expected.push_back(8.0f);
    ASSERT_EQ(xs.size(), expected.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_NEAR(xs[i], expected[i], 1e-4f) << "frame " << i + 1;
    }
}

// However long the frames (a loaded machine's clamped 0.1 s ones, or a leg's end that falls
// mid-frame), each leg ends on its end point and not a frame's move beyond it.
TEST_F(MovingPlatformSystemTest, LegsEndOnTheirEndsWhateverTheFrameLength) {
    const EntityHandle lift = platform(Record(MP).Set<uint32_t>("StopAtTarget", 1));
    for (int f = 0; f < 60; ++f) {
        frame(0.3f);
    }
    EXPECT_EQ(mover(lift).Alive(), 0u);
    EXPECT_NEAR(x(lift), 8.0f, 1e-4f);
}

TEST_F(MovingPlatformSystemTest, StopAtTargetHaltsAfterThePauseAndAResumeRunsThePendingLeg) {
    const EntityHandle lift = platform(Record(MP).Set<uint32_t>("StopAtTarget", 1));
    run(lift, 20);
    EXPECT_EQ(mover(lift).Alive(), 0u);
    const std::vector<float> held = run(lift, 10);
    EXPECT_NEAR(held.back(), 8.0f, 1e-4f);
    EXPECT_NEAR(handleOf<Talvek::TransformHandle>(lift).WorldPosition().x, 8.0f, 1e-4f);   // follows the body
    EXPECT_VEC3(handleOf<KinematicBodyHandle>(lift).Body()->velocity_, Vector3(0, 0, 0));
    MovingPlatformHandle m = mover(lift);
    m.Alive(1);
    EXPECT_NEAR(run(lift, 1).back(), 7.5f, 1e-4f);   // the return leg, not a jump to the start
}

TEST_F(MovingPlatformSystemTest, AHaltFreezesTheLegAndAResumeFinishesItAtTheSameSpeed) {
    const EntityHandle lift = platform();
    run(lift, 8);
    MovingPlatformHandle m = mover(lift);
    m.Alive(0);
    EXPECT_NEAR(run(lift, 10).back(), 4.0f, 1e-4f);
    m.Alive(1);
    const std::vector<float> rest = run(lift, 8);
    EXPECT_NEAR(rest[6], 7.5f, 1e-4f);
    EXPECT_NEAR(rest[7], 8.0f, 1e-4f);   // the leg ends after 16 live frames
}

TEST_F(MovingPlatformSystemTest, ALegOfNoTimeGoesToTheEndAndStays) {
    const EntityHandle lift = platform(Record(MP).Set("Duration", 0.0f));
    for (float v : run(lift, 30)) {
        EXPECT_NEAR(v, 8.0f, 1e-4f);
    }
}

TEST_F(MovingPlatformSystemTest, APlatformWithoutABodyIsLeftAlone) {
    const EntityHandle lone = make("Lone", {transformAt({1, 0, 0}), Record(MP).Set("EndPos", Vector3(8, 0, 0))});
    for (int f = 0; f < 20; ++f) {
        frame(DT);
    }
    EXPECT_NEAR(handleOf<Talvek::TransformHandle>(lone).WorldPosition().x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace Quillmoor
