#include "game/enemies/ThrundleSystem.h"

#include <cmath>
#include <vector>

#include "game/combat/CombatSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/physics/PhysicsBody.h"
#include "game/physics/ParentedPlaneSystem.h"
#include "tests/game/framework/ScriptWorldFixture.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::Vector3;

class ThrundleSystemTest : public ScriptWorldFixture {
protected:
    // The boss, its arm's attachment point at (0, 1, 0) facing +z (so the sweep runs from z 1
    // to z -1), the arm's walkable plane (2 long) and the Player standing at the point given.
    ThrundleHandle boss(const Vector3& player = {0.2f, 1.0f, 0.5f}) {
        make("Player", {transformAt(player), Record(CombatSystem::Id)
                                                 .Set("CombatType", Talvek::FixedString("PLAYER"))
                                                 .Set("Health", 1000.0f)
                                                 .Set("Radius", 0.3f)});
        make("LArmAttach", {transformAt({0, 1, 0})});
        make("LArmPlane", {transformAt({0, 1, 0}), Record(KinematicBodySystem::Id).Set("Mass", 0.0f),
                           Record(ParentedPlaneSystem::Id)
                               .Set("V0", Vector3(-0.5f, 0, -1))
                               .Set("V1", Vector3(-0.5f, 0, 1))
                               .Set("V2", Vector3(0.5f, 0, -1))});
        frame();
        thrundle_ = make("Thrundle", {transformAt({0, 0, 3}), Record(ThrundleSystem::Id)});
        return handleOf<ThrundleHandle>(thrundle_);
    }
    float health() { return handleOf<CombatHandle>(entity("Player")).Health(); }
    Talvek::EntityHandle entity(const char* name) {
        Talvek::EntityHandle found;
        world_->EntityByName(found, name);
        return found;
    }
    // Updates of dt 0.25 (exact in binary, so timers land on their marks).
    void run(int updates) {
        for (int n = 0; n < updates; ++n) {
            frame(0.25f);
        }
    }

    Talvek::EntityHandle thrundle_;
};

TEST_F(ThrundleSystemTest, IdlesSweepsAndIdlesAgainOnItsTimers) {
    ThrundleHandle t = boss({5, 0, 5});
    EXPECT_FLOAT_EQ(t.ArmHalfLength(), 1.0f);
    run(1);   // enters idle at the end of its first update
    EXPECT_EQ(t.Machine().CurrentState(), ThrundleState::Idle);
    run(25);
    EXPECT_EQ(t.Machine().CurrentState(), ThrundleState::Idle);
    run(1);   // 6.5 s of idle
    EXPECT_EQ(t.Machine().CurrentState(), ThrundleState::Sweep);
    run(7);
    EXPECT_FALSE(t.Sweeping());
    run(1);   // 2 s in: 1.2 s or less of the state left
    EXPECT_TRUE(t.Sweeping());
    EXPECT_EQ(t.AnimationCode(), 1);
    run(4);   // the 0.95 s sweep is over before the state
    EXPECT_FALSE(t.Sweeping());
    EXPECT_EQ(t.Machine().CurrentState(), ThrundleState::Sweep);
    run(1);
    EXPECT_EQ(t.Machine().CurrentState(), ThrundleState::Idle);
}

TEST_F(ThrundleSystemTest, TheSmashReachesThePlayerAnywhereAndRunsItsPhases) {
    ThrundleHandle t = boss({40, 0, 40});
    run(1);
    t.Machine().ChangeState(ThrundleState::Smash);
    run(1);
    std::vector<int32_t> codes;
    std::vector<float> healths;
    for (int n = 0; n < 14; ++n) {
        run(1);
        codes.push_back(t.AnimationCode());
        healths.push_back(health());
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{2, 2, 2, 2, 3, 4, 4, 4, 4, 4, 4, 4, 5, 5}));
    EXPECT_FLOAT_EQ(healths[2], 1000.0f);
    EXPECT_FLOAT_EQ(healths[3], 700.0f);   // once, at the end of the wind-up
    EXPECT_FLOAT_EQ(healths[13], 700.0f);
    EXPECT_EQ(t.Machine().CurrentState(), ThrundleState::Idle);
}

TEST_F(ThrundleSystemTest, ATimedChangeBeatsARequestOfTheSameFrame) {
    ThrundleHandle t = boss({5, 0, 5});
    run(26);   // 0.25 s of idle left
    t.Machine().ChangeState(ThrundleState::Pose);
    run(1);
    EXPECT_EQ(t.Machine().CurrentState(), ThrundleState::Sweep);
}

TEST_F(ThrundleSystemTest, TheFallWaitsOutItsDelayThenGoesOnForEver) {
    ThrundleHandle t = boss({5, 0, 5});
    run(1);
    t.Context().fallDelay = 0.5f;
    t.Machine().ChangeState(ThrundleState::Fall);
    run(3);   // the switch, then two updates of delay
    const auto& transform = handleOf<Talvek::TransformHandle>(thrundle_);
    EXPECT_FLOAT_EQ(transform.Position().y, 0.0f);
    EXPECT_EQ(t.AnimationCode(), 10);
    run(3);
    EXPECT_FLOAT_EQ(transform.Position().y, -6.0f);
}

TEST_F(ThrundleSystemTest, TheSweepHitsAPlayerOnThePlaneEachFrameButNotOneInTheAir) {
    struct Case {
        Vector3 player;
        bool hit;
    } cases[] = {{{0.2f, 1.0f, 0.5f}, true}, {{0.2f, 2.0f, 0.5f}, false}};
    for (const Case& c : cases) {
        resetWorld();
        ThrundleHandle t = boss(c.player);
        // The arm's floor, as the arm plane's collider gives it in the level.
        KinematicBody* body = PhysicsWorld::Instance().AddKinematicBody({0, 0, 0}, 0, 0, 0);
        body->flags_ = PhysicsBody::Enabled;
        PhysicsWorld::Instance().AddPlane(body, {-1, 1, -2}, {-1, 1, 2}, {1, 1, -2}, Talvek::Matrix::Identity);
        PhysicsWorld::Instance().commitPending_();
        run(2);
        t.StartSweep();
        std::vector<float> healths;
        for (int n = 0; n < 70; ++n) {   // 1/60 s frames, past the 0.95 s sweep
            frame(1.0f / 60.0f);
            healths.push_back(health());
        }
        EXPECT_FALSE(t.Sweeping());
        if (!c.hit) {
            EXPECT_FLOAT_EQ(healths.back(), 1000.0f);
            continue;
        }
        // The point passes z 0.5 a quarter of the way along; the cone reaches on several frames.
        int hits = 0;
        float last = 1000.0f;
        for (float h : healths) {
            hits += h < last ? 1 : 0;
            last = h;
        }
        EXPECT_GE(hits, 2);
        EXPECT_FLOAT_EQ(std::fmod(1000.0f - healths.back(), 50.0f), 0.0f);
    }
}

// The developer's P key: a new press starts a sweep at once, in the idle too; a key held on
// does not start it again, and the machine keeps its own timers.
TEST_F(ThrundleSystemTest, ThePKeyStartsASweepOnceAPress) {
    TestInput::InjectedKeyboard keys;
    ThrundleHandle t = boss({5, 0, 5});
    run(1);
    ASSERT_EQ(t.Machine().CurrentState(), ThrundleState::Idle);
    EXPECT_FALSE(t.Sweeping());
    keys.Hold(ThrundleSystem::SWEEP_KEY, true);
    keys.Step();
    run(1);
    EXPECT_TRUE(t.Sweeping());
    EXPECT_FLOAT_EQ(t.SweepElapsed(), 0.25f);
    keys.Step();   // still down
    run(1);
    EXPECT_FLOAT_EQ(t.SweepElapsed(), 0.5f) << "held, not pressed again";
    keys.Hold(ThrundleSystem::SWEEP_KEY, false);
    keys.Step();
    run(3);   // past the 0.95 s sweep
    EXPECT_FALSE(t.Sweeping());
    EXPECT_EQ(t.Machine().CurrentState(), ThrundleState::Idle) << "the idle's 6.5 s run on";
}

TEST_F(ThrundleSystemTest, NativesSetTheStateAndTheDelayAndIgnoreBadCalls) {
    ThrundleHandle t = boss({5, 0, 5});
    const auto script = make("Script", {scriptComponent(writeScript("thrundle", R"(
        function main() {
            local id = FindEntity("Thrundle");
            ThrundleState(id, 8);
            ThrundleState(id);
            ThrundleFallDelay(id, 1.5);
            ThrundleState(id, 6);
        })"))});
    run(1);
    handleOf<SquirrelWrapHandle>(script).Trigger();
    run(2);
    EXPECT_EQ(t.Machine().CurrentState(), ThrundleState::Fall);
    // The script and the boss share a phase: the delay has counted down one update at most.
    EXPECT_GE(t.Context().fallDelay, 1.25f);
    EXPECT_LE(t.Context().fallDelay, 1.5f);
}

}  // namespace
}  // namespace Quillmoor::Test
