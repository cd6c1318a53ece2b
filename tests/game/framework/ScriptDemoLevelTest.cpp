// The demo level's scripts through the game, on a clock the test moves by 1/16 s a frame:
// the start box sets the centre marker blinking every half second; the Player is held by
// the closed gate, walks into the gate's box on the raised ground, and then passes the gate
// its script opened. A script's level change loads the next level.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/app/ScriptNatives.h"
#include "game/framework/TileMap.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/physics/KinematicBodySystem.h"
#include "script/squirrel.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

constexpr int FramesPerHalfSecond = 8;
constexpr float Speed = 2.0f;

class ScriptDemoLevelTest : public Test::LevelFixture {
protected:
    void SetUp() override { fixedFrames(16); }   // 1/16 s: exact in floats

    // One frame of 1/16 s, the task run at its handshake.
    void step(const std::function<void()>& task) {
        atSeam(task);
    }

    template <class Handle>
    static Handle of(const char* name) {
        Handle handle = entity(name).Get<Handle>();
        return handle;
    }
    static Vector3 player() { return of<Talvek::TransformHandle>("Player").WorldPosition(); }
    static bool gateOpen() {
        return (TileMap::Instance().CellFlags(7, 5) & TileFlag::WallEast) == 0 &&
               (TileMap::Instance().CellFlags(8, 5) & TileFlag::WallWest) == 0;
    }

    // Steers the Player through the points in turn (not while it hops) until done holds at a
    // handshake or the frames run out; false then.
    bool walk(std::vector<Vector3> points, const std::function<bool()>& done, int frames = 240) {
        std::size_t next = 0;
        bool held = false;
        for (int f = 0; f < frames && !held; ++f) {
            step([&] {
                held = done();
                Vector3 to = points[next] - player();
                to.y = 0;
                if (std::hypot(to.x, to.z) < 0.1f && next + 1 < points.size()) {
                    ++next;
                    to = points[next] - player();
                    to.y = 0;
                }
                const float length = std::hypot(to.x, to.z);
                const Vector3 velocity = length > 1e-3f ? Vector3(to.x / length * Speed, 0, to.z / length * Speed) : Vector3();
                if (of<JumpableEntityHandle>("Player").JumpVector().IsZero()) {
                    of<KinematicBodyHandle>("Player").Velocity(velocity);
                }
            });
        }
        return held;
    }
};

TEST_F(ScriptDemoLevelTest, TheStartBoxSetsTheMarkerBlinkingEveryHalfSecond) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    std::vector<unsigned> shown;
    for (int f = 0; f < 6 * FramesPerHalfSecond; ++f) {
        step([&] { shown.push_back(of<Talvek::ModelHandle>("Centre").Visible()); });
    }
    std::size_t hidden = 0;
    while (hidden < shown.size() && shown[hidden] != 0) {
        ++hidden;
    }
    ASSERT_LT(hidden, 4u) << "the Player starts in the box: the marker hides at once";
    ASSERT_EQ(shown[0], 1u) << "shown until then";
    for (std::size_t f = hidden; f < shown.size(); ++f) {
        const unsigned expected = ((f - hidden) / FramesPerHalfSecond) % 2 == 0 ? 0u : 1u;
        EXPECT_EQ(shown[f], expected) << "frame " << f;
    }
}

TEST_F(ScriptDemoLevelTest, TheGateHoldsThePlayerUntilItsBoxIsEnteredAndThenLetsItPass) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);   // the walk below steers the Player's body itself
    const Vector3 beyond(9.5f, 0, 5.5f);
    walk({beyond}, [] { return false; }, 5 * 16);
    atSeam([] {
        EXPECT_FALSE(gateOpen());
        EXPECT_GT(player().x, 7.3f);
        EXPECT_LT(player().x, 7.7f) << "held by the closed gate at x = 8";
        EXPECT_GT(player().z, 5.0f);
        EXPECT_LT(player().z, 6.0f);
    });

    // North of the dummies, a hop up the half step onto the raised ground (a dummy stands at
    // the slope's top) and into the gate's box.
    EXPECT_TRUE(walk({{7.3f, 0, 6.6f}, {2.3f, 0, 6.2f}, {2.3f, 0, 8.5f}}, [] { return gateOpen(); }));

    // Back down, round the dummies again and through.
    EXPECT_TRUE(walk({{2.3f, 0, 6.2f}, {7.55f, 0, 6.6f}, {7.55f, 0, 5.5f}, beyond}, [] { return player().x > 8.6f; }));

    // A script asks for another level: the state manager loads it at its next switch.
    atSeam([] {
        HSQUIRRELVM vm = sq_open(512);
        ScriptNatives::Bind(vm);
        const char* source = "LevelChange(\"Data/Worlds/Splash.wld.bin\")";
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(vm, source, -1, "change", SQFalse)));
        sq_pushroottable(vm);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQFalse)));
        sq_close(vm);
        EXPECT_EQ(state().worldPath_, "Data/Worlds/Splash.wld.bin");
        EXPECT_EQ(Talvek::Game::Instance().GameStateManager()->PendingState(), &state());
    });
    settle();
    ASSERT_NE(world(), nullptr);
    EXPECT_FALSE(entity("Player").Exists());
}

}  // namespace
}  // namespace Quillmoor
