// The demo level's creatures through the game, on a fake clock of 1/60 s frames: stepping
// into the wave box in the east room sends two waves from the "LandSpawner", each held back
// until the last one is dead (the test kills them); the second brings a Wroggit, whose spit
// hits the Player and, batted back by a swing, hits the Wroggit; when both waves are beaten
// the wave wall sinks and its tile opens.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/enemies/EnemySystem.h"
#include "game/enemies/SpawnerSystem.h"
#include "game/enemies/WroggitSpitSystem.h"
#include "game/framework/TileMap.h"
#include "game/level/UndergroundWallSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;

std::atomic<uint64_t> fakeNow{1};
uint64_t fakeCounter() { return fakeNow.load(); }
constexpr uint64_t Frequency = 600;
constexpr uint64_t FrameTicks = 10;   // 1/60 s
constexpr int Second = 60;
const Vector3 WaveBox{13.5f, 0.0f, 1.5f};

class CreatureDemoLevelTest : public Test::LevelFixture {
protected:
    void SetUp() override { Talvek::Game::Instance().TestClock(&fakeCounter, Frequency); }
    void TearDown() override {
        LevelFixture::TearDown();
        Talvek::Game::Instance().TestClock(nullptr, 0);
    }

    template <class Handle>
    static Handle of(const EntityHandle& e) {
        Handle handle;
        e.Get(handle);
        return handle;
    }
    static SpawnerHandle spawner() { return of<SpawnerHandle>(entity("LandSpawner")); }
    static Vector3 at(const EntityHandle& e) { return of<Talvek::TransformHandle>(e).WorldPosition(); }
    static float health(const EntityHandle& e) { return of<CombatHandle>(e).Health(); }
    static void placePlayer(const Vector3& p) {
        KinematicBody* body = of<KinematicBodyHandle>(entity("Player")).Body();
        body->MoveTo(p);
        body->velocity_ = Vector3::Zero;
    }
    // The live watched spawns of one concept.
    static std::vector<EntityHandle> spawns(const char* type) {
        std::vector<EntityHandle> found;
        for (const EntityHandle& e : spawner().LiveSpawns()) {
            if (e.Type() == type) {
                found.push_back(e);
            }
        }
        return found;
    }
    // A blow that kills (or hurts) an enemy, as a swing would land.
    static void strike(const EntityHandle& target, float damage) {
        ConicAttackEvent blow;
        blow.source = entity("Player");
        blow.factionMask = CombatFaction::ENEMY;
        blow.damage = damage;
        blow.attackKind = AttackKind::Heavy;
        const Vector3 p = at(target);
        blow.apex = Talvek::Vector2(p.x - 0.5f, p.z);
        blow.direction = Vector3(1, 0, 0);
        blow.angle = 30.0f;
        blow.range = 1.0f;
        blow.Fire(*of<CombatHandle>(target).System());
    }
    // Frames until done holds at a handshake (each runs first); false when they run out.
    bool until(const std::function<bool()>& done, int frames, const std::function<void()>& each = [] {}) {
        bool held = false;
        for (int f = 0; f < frames && !held; ++f) {
            atSeam([&] {
                each();
                held = done();
                fakeNow += FrameTicks;
            });
        }
        return held;
    }
    static void killGrunts() {
        for (const EntityHandle& g : spawns("Grunt")) {
            strike(g, 100.0f);
        }
    }
};

TEST_F(CreatureDemoLevelTest, TwoWavesASpitBattedBackAndTheWallOpens) {
    Talvek::Random::Shared().Seed(41);
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam([] {
        handSteerPlayer();
        placePlayer(WaveBox);
    });
    // The first wave: two grunts, both watched, the heat of both.
    ASSERT_TRUE(until([] { return spawns("Grunt").size() == 2; }, 4 * Second));
    atSeam([] {
        EXPECT_EQ(spawner().Heat(), 20);
        EXPECT_EQ(of<EnemyHandle>(spawns("Grunt")[0]).Aggressive(), 1);
        killGrunts();
    });
    // Killed, they give their heat back and the script sends the second wave.
    ASSERT_TRUE(until([] { return spawns("Wroggit").size() == 1; }, 4 * Second, killGrunts));
    ASSERT_TRUE(until([] { return spawner().Queue(0).empty() && spawner().Queue(1).empty() && spawns("Grunt").empty(); },
                      4 * Second, killGrunts));
    const EntityHandle wroggit = spawns("Wroggit")[0];
    const EntityHandle player = entity("Player");
    atSeam([] { placePlayer(WaveBox); });

    // Its spit hits her for 5.
    const float before = health(player);
    ASSERT_TRUE(until([&] { return health(player) < before; }, 6 * Second, [] { placePlayer(WaveBox); }));
    EXPECT_FLOAT_EQ(health(player), before - 5.0f);

    // The next one, batted back from next to her, hits the Wroggit for 10.
    EntityHandle spit;
    ASSERT_TRUE(until([&] {
        for (auto it = world()->GetEntityIterator(); it.Valid(); ++it) {
            const EntityHandle e = *it;
            if (e.Type() != "WroggitSpit" || of<WroggitSpitHandle>(e).Burst()) {
                continue;
            }
            const Vector3 d = at(e) - at(player);
            if (d.x * d.x + d.z * d.z < 1.0f) {
                spit = e;
                return true;
            }
        }
        return false;
    }, 4 * Second, [] { placePlayer(WaveBox); }));
    atSeam([&] {
        ConicAttackEvent swing;
        swing.source = player;
        const Vector3 from = at(player);
        swing.apex = Talvek::Vector2(from.x, from.z);
        Vector3 toward = at(spit) - from;
        toward.y = 0;
        swing.direction = toward.Normalized();
        swing.angle = 120.0f;
        swing.range = 1.5f;
        auto* reflectors = static_cast<WroggitSpitReflectorSystem*>(world()->SystemByType(WroggitSpitReflectorSystem::Id));
        ASSERT_NE(reflectors, nullptr);
        reflectors->ReflectSpits(swing);
        EXPECT_EQ(of<WroggitSpitHandle>(spit).TargetFaction(), 2u);
    });
    ASSERT_TRUE(until([&] { return health(wroggit) < 30.0f; }, 4 * Second));
    EXPECT_FLOAT_EQ(health(wroggit), 20.0f);

    // Beaten: the wall sinks and the cell behind it opens.
    EXPECT_NE(TileMap::Instance().CellFlags(7, 7) & TileFlag::WallEast, 0u);
    atSeam([&] { strike(wroggit, 100.0f); });
    ASSERT_TRUE(until([] { return (TileMap::Instance().CellFlags(7, 7) & TileFlag::WallEast) == 0; }, 2 * Second));
    atSeam([] { EXPECT_EQ(of<UndergroundWallHandle>(entity("WaveWall")).Active(), 0); });
}

}  // namespace
}  // namespace Quillmoor
