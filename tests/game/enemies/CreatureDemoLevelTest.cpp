// The demo level's creatures through the game, on a fake clock of 1/60 s frames: stepping
// into the wave box in the east room sends two waves from the "LandSpawner", each held back
// until the last one is dead (the test kills them); the second brings a Wroggit, whose spit
// (its figure striking as it spits) hits the Player and, batted back by a swing, hits the
// Wroggit, which a last blow lays dead; when both waves are beaten the wave wall sinks and
// its tile opens. Near the Summoner a spawn bubble comes and goes and a grunt appears by the
// Player; on Thrundle's arm its sweep hits her.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/enemies/SpawnBubbleSystem.h"
#include "game/enemies/SpawnerSystem.h"
#include "game/enemies/ThrundleSystem.h"
#include "game/combat/WroggitSpitSystem.h"
#include "game/framework/TileMap.h"
#include "game/level/UndergroundWallSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/enemies/ShownClip.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;

constexpr int Second = 60;
const Vector3 WaveBox{13.5f, 0.0f, 1.5f};

class CreatureDemoLevelTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const EntityHandle& e) {
        Handle handle = e.Get<Handle>();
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
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam([] {
        // Seeded once the level is awake, so that what its waking draws (the occlusion's
        // kernel) leaves the waves alone: this seed's waves run as the checks below expect.
        Talvek::Random::Shared().Seed(2);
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

    // Its spit hits her for 5; its figure struck as it spat.
    const float before = health(player);
    bool struck = false;
    ASSERT_TRUE(until([&] { return health(player) < before; }, 6 * Second, [&] {
        placePlayer(WaveBox);
        struck = struck || Quillmoor::Test::ShownClip(wroggit) == "Strike";
    }));
    EXPECT_FLOAT_EQ(health(player), before - 5.0f);
    EXPECT_TRUE(struck);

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
        swing.factionMask = CombatFaction::ENEMY;
        swing.damage = 10.0f;
        swing.attackKind = AttackKind::Light;
        // As the melee does: the swing at its targets first, then at the spits.
        swing.Fire(*of<CombatHandle>(player).System());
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
    EXPECT_TRUE(until([&] { return Quillmoor::Test::ShownClip(wroggit) == "Death"; }, Second / 4));
    ASSERT_TRUE(until([] { return (TileMap::Instance().CellFlags(7, 7) & TileFlag::WallEast) == 0; }, 2 * Second));
    atSeam([] { EXPECT_EQ(of<UndergroundWallHandle>(entity("WaveWall")).Active(), 0); });
}

TEST_F(CreatureDemoLevelTest, TheSummonersBubbleComesAndGoesAndAGruntAppearsNearThePlayer) {
    Talvek::Random::Shared().Seed(7);
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    const Vector3 nearSummoner = at(entity("Summoner")) + Vector3(1.0f, 0.0f, -0.8f);
    atSeam([&] {
        handSteerPlayer();
        placePlayer(nearSummoner);
    });
    const auto hold = [&] { placePlayer(nearSummoner); };
    const auto first = [](const char* type, const std::function<bool(const EntityHandle&)>& which) {
        for (auto it = world()->GetEntityIterator(); it.Valid(); ++it) {
            if ((*it).Type() == type && which(*it)) {
                return *it;
            }
        }
        return EntityHandle();
    };
    const EntityHandle patrol = entity("Grunt");
    const auto summoned = [&] {
        return first("Grunt", [&](const EntityHandle& g) {
            const Vector3 d = at(g) - at(entity("Player"));
            return g.Handle() != patrol.Handle() && d.x * d.x + d.z * d.z <= 9.0f;   // the 5 x 5 points about her
        });
    };
    EntityHandle bubble;
    ASSERT_TRUE(until([&] {
        bubble = first("SpawnBubble", [](const EntityHandle&) { return true; });
        return bubble.Exists();
    }, 12 * Second, hold)) << "ten seconds near the Summoner raise a bubble";
    atSeam([&] {
        EXPECT_EQ(of<SpawnBubbleHandle>(bubble).BubbleSize(), 2u);
        const Vector3 d = at(bubble) - at(entity("Summoner"));
        EXPECT_LT(d.LengthSquared(), 0.01f) << "where the Summoner stands";
    });
    ASSERT_TRUE(until([&] { return summoned().Exists(); }, 2, hold)) << "and a grunt by the Player with it";
    atSeam([&] { EXPECT_EQ(of<EnemyHandle>(summoned()).Aggressive(), 1); });
    ASSERT_TRUE(until([&] { return of<SpawnBubbleHandle>(bubble).Radius() > 0.5f; }, 6 * Second));
    ASSERT_TRUE(until([&] { return !world()->IsLive(bubble.Handle()); }, 6 * Second)) << "about nine seconds, then gone";
}

TEST_F(CreatureDemoLevelTest, ThrundlesSweepHitsThePlayerStandingOnItsArm) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    const EntityHandle player = entity("Player");
    // On the arm's walkable plane, half-way along it, each frame (the arm swings).
    const auto onArm = [] {
        Vector3 p = at(entity("LArmPlane"));
        p.y += 0.25f;
        placePlayer(p);
    };
    atSeam(onArm);
    // The bat's swoops cost her 5 now and then; the sweep's blow is 50 in one frame.
    float last = 0.0f;
    float blow = 0.0f;
    atSeam([&] { last = health(player); });
    ASSERT_TRUE(until([&] {
        blow = last - health(player);
        last = health(player);
        return blow >= 50.0f;
    }, 12 * Second, onArm)) << "its first sweep, 8.3 s in";
    atSeam([&] {
        EXPECT_FLOAT_EQ(blow, 50.0f);
        const Vector3 arm = at(entity("LArmAttach"));
        const Vector3 plane = at(entity("LArmPlane"));
        EXPECT_LT((arm - plane).LengthSquared(), 0.01f) << "the plane follows the arm's middle (a frame behind its swing)";
        ThrundleHandle thrundle = of<ThrundleHandle>(entity("Thrundle"));
        EXPECT_EQ(thrundle.Machine().CurrentState(), ThrundleState::Sweep);
        EXPECT_TRUE(thrundle.Sweeping());
    });
}

}  // namespace
}  // namespace Quillmoor
