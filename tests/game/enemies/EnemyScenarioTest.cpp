// The demo level's grunt end to end through the game, on a fake clock of 1/60 s frames: it
// patrols PatrolA -> PatrolB -> PatrolA, ignores the Player behind the inner wall, notices her
// in sight in its room, chases her through the gate round the wall, stops within reach, swings
// at her once a second, flinches from a blow and dies at no health. The Player is steered by her body's velocity at
// the handshake. At each step its figure plays the clip its tree names: walking, running,
// striking, flinching, dying.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeClipNode.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/ClipInstance.h"
#include "engine/foundation/math/Random.h"
#include "engine/world/TransformSystem.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/movement/SteeringSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/framework/TileMap.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/enemies/ShownClip.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

constexpr int Second = 60;
constexpr float Walk = 2.0f;

class EnemyScenarioTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const char* name) {
        Handle handle = entity(name).Get<Handle>();
        return handle;
    }
    static Vector3 at(const char* name) { return of<Talvek::TransformHandle>(name).WorldPosition(); }
    static float apart() {
        const Vector3 d = at("Grunt") - at("Player");
        return std::hypot(d.x, d.z);
    }
    static EnemyHandle grunt() { return of<EnemyHandle>("Grunt"); }
    static std::string shown() { return Quillmoor::Test::ShownClip(entity("Grunt")); }

    // One frame, the task run at its handshake.
    void step(const std::function<void()>& task) {
        atSeam(task);
    }
    // Frames (the Player standing still) until done holds at a handshake; false when the
    // frames run out. each runs at every handshake before the test.
    bool until(const std::function<bool()>& done, int frames, const std::function<void()>& each = [] {}) {
        bool held = false;
        for (int f = 0; f < frames && !held; ++f) {
            step([&] {
                each();
                of<KinematicBodyHandle>("Player").Velocity(Vector3());
                held = done();
            });
        }
        return held;
    }
    // Steers the Player through the points in turn until she stands at the last; false when
    // the frames run out.
    bool walk(std::vector<Vector3> points, int frames = 10 * Second) {
        std::size_t next = 0;
        bool there = false;
        for (int f = 0; f < frames && !there; ++f) {
            step([&] {
                Vector3 to = points[next] - at("Player");
                to.y = 0;
                float length = std::hypot(to.x, to.z);
                if (length < 0.1f && next + 1 < points.size()) {
                    ++next;
                    to = points[next] - at("Player");
                    to.y = 0;
                    length = std::hypot(to.x, to.z);
                }
                there = next + 1 == points.size() && length < 0.1f;
                const Vector3 velocity = there ? Vector3() : Vector3(to.x / length * Walk, 0, to.z / length * Walk);
                if (of<JumpableEntityHandle>("Player").JumpVector().IsZero()) {
                    of<KinematicBodyHandle>("Player").Velocity(velocity);
                }
            });
        }
        return there;
    }
    // A blow at the grunt from where the Player stands, as her swing would land.
    static void strikeGrunt(float damage) {
        ConicAttackEvent blow;
        blow.source = entity("Player");
        blow.factionMask = CombatFaction::ENEMY;
        blow.damage = damage;
        blow.attackKind = AttackKind::Heavy;
        const Vector3 from = at("Player");
        blow.apex = Talvek::Vector2(from.x, from.z);
        Vector3 toward = at("Grunt") - from;
        toward.y = 0;
        blow.direction = toward.Normalized();
        blow.angle = 60.0f;
        blow.range = 3.0f;
        blow.Fire(*of<CombatHandle>("Grunt").System());
    }
};

TEST_F(EnemyScenarioTest, TheGruntPatrolsNoticesChasesRoundTheWallStrikesFlinchesAndDies) {
    Talvek::Random::Shared().Seed(38);
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    ASSERT_TRUE(grunt().Exists());

    // Patrol: to PatrolB, then back to PatrolA, its leg in its special id.
    ASSERT_TRUE(until([] { return at("Grunt").x > 13.3f; }, 8 * Second)) << at("Grunt").x;
    ASSERT_TRUE(until([] { return BehaviorTreeSystem::SpecialId(entity("Grunt")) == 1; }, Second));
    EXPECT_EQ(grunt().LastState(), EnemyState::Move);
    EXPECT_EQ(shown(), "Walk");
    ASSERT_TRUE(until([] { return at("Grunt").x < 9.7f; }, 8 * Second)) << at("Grunt").x;
    EXPECT_EQ(grunt().Aggressive(), 0);

    // Behind the inner wall, within its notice for part of its patrol: ignored.
    ASSERT_TRUE(walk({{7.4f, 0, 5.5f}, {7.4f, 0, 7.0f}}));
    int near = 0;
    EXPECT_FALSE(until([] { return grunt().Aggressive() != 0; }, 6 * Second, [&] { near += apart() < 6.0f; }));
    EXPECT_GT(near, Second);

    // The gate opens; in the grunt's room, in sight, she is noticed.
    atSeam([] {
        TileMap::Instance().SetCellFlag(7, 5, 0, false);
        TileMap::Instance().SetCellFlag(8, 5, 2, false);
    });
    ASSERT_TRUE(walk({{7.4f, 0, 5.5f}, {8.6f, 0, 5.5f}, {8.6f, 0, 9.0f}}));
    ASSERT_TRUE(until([] { return grunt().Aggressive() == 1; }, 8 * Second));
    ASSERT_TRUE(until([] { return grunt().LastState() == EnemyState::Approach; }, Second));
    EXPECT_TRUE(until([] { return shown() == "Run"; }, Second / 2));

    // She goes back behind the wall; it follows her round it, through the gate, on walkable
    // cells only, and stops within reach.
    ASSERT_TRUE(walk({{8.6f, 0, 5.5f}, {5.0f, 0, 5.5f}}));
    bool crossed = false;
    bool walkable = true;
    ASSERT_TRUE(until([] { return apart() < 1.5f; }, 10 * Second, [&] {
        const Vector3 g = at("Grunt");
        crossed |= g.x < 7.5f;
        walkable &= (TileMap::Instance().CellFlags(uint32_t(g.x), uint32_t(g.z)) & TileFlag::Walkable) != 0;
    })) << apart();
    EXPECT_TRUE(crossed);
    EXPECT_TRUE(walkable);

    // It stands, turns to her and swings once a second: about three blows in three seconds,
    // each one starting its strike over.
    const float before = of<CombatHandle>("Player").Health();
    int swings = 0;
    float lastFrame = 0.0f;
    until([] { return false; }, 3 * Second, [&] {
        const Talvek::AnimTree* tree = of<Talvek::AnimTreeHandle>("Grunt").AnimationTree();
        const auto* strike = static_cast<const Talvek::AnimTreeClipNode*>(tree->NodeByName("Strike"));
        const float frame = strike->Clip()->Frame();
        swings += shown() == "Strike" && frame < lastFrame;
        lastFrame = frame;
    });
    EXPECT_EQ(grunt().LastState(), EnemyState::Attack);
    EXPECT_LT(apart(), 1.5f);
    const Vector3 v = of<KinematicBodyHandle>("Grunt").Body()->velocity_;
    EXPECT_LT(std::hypot(v.x, v.z), 0.05f) << "it stands";
    const float blows = (before - of<CombatHandle>("Player").Health()) / 5.0f;
    EXPECT_GE(blows, 2.0f);
    EXPECT_LE(blows, 3.0f);
    EXPECT_GE(swings, 2) << "the strike restarted at the blows";

    // A blow makes it flinch; enough of them kill it.
    atSeam([] { strikeGrunt(5.0f); });
    EXPECT_TRUE(until([] { return grunt().LastState() == EnemyState::Flinch; }, Second / 2));
    EXPECT_TRUE(until([] { return shown() == "Flinch"; }, Second / 4));
    atSeam([] { strikeGrunt(100.0f); });
    EXPECT_TRUE(until([] { return grunt().Exists() && grunt().State() == EnemyState::Death; }, Second / 2));
    EXPECT_TRUE(until([] { return shown() == "Death"; }, Second / 4));
    // The killing blow's reaction is let go: the body lies, sinks and is gone after the
    // combatant's death time (4 s).
    EXPECT_TRUE(until([] { return !grunt().Exists(); }, 5 * Second)) << "the dead grunt stays";
}

}  // namespace
}  // namespace Quillmoor
