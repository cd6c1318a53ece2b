// The guardian's fight in its baked arena, headless, in frames of 1/60 s: the Player steps into
// the entry box and the guardian wakes (23, 24, then 0); the test casts her spells for her (an
// entangle on the arm while it lies on the ground, a pulling slash, a swing at the open head)
// through each downing; the phase drops roar up saplings at two of the first seven spawn
// points; at 0 health the guardian lies dead, its saplings die and its script opens the exit
// and sinks the gate's stones.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/CameraSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/SpellEvents.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/enemies/Boss1System.h"
#include "game/framework/TileMap.h"
#include "game/level/UndergroundWallSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
namespace S = Boss1State;

constexpr const char* ARENA = "Data/Worlds/unhealthy-boss-arena_v02.wld.bin";
constexpr float SWING_DAMAGE = 7.0f;

class GuardianArenaTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const EntityHandle& entity) {
        Handle handle = entity.Get<Handle>();
        return handle;
    }
    static CombatSystem& combat() { return *static_cast<CombatSystem*>(world()->SystemByType(CombatSystem::Id)); }
    static Talvek::Vector2 screenPoint(const Vector3& point) {
        const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        Talvek::Vector4 p(point, 1.0f);
        (camera.Projection() * camera.View()).Transform(p);
        p.Project();
        return Talvek::Vector2(p.x, p.y);
    }
    // Puts the Player (steered by hand) at the point, body and transform.
    static void placePlayer(const Vector3& at) {
        const EntityHandle player = entity("Player");
        Talvek::TransformHandle transform = of<Talvek::TransformHandle>(player);
        transform.Position(at);
        if (KinematicBody* body = of<KinematicBodyHandle>(player).Body()) {
            body->position_ = at;
            body->previousPosition_ = at;
        }
    }
    // Her entangle, drawn as a small triangle round the arm on the screen.
    static void entangleArm(const EntityHandle& arm) {
        const Talvek::Vector2 c = screenPoint(CombatSystem::WorldPositionOf(arm));
        EntangleSpellEvent spell;
        spell.InitFromStroke(*world(), entity("Player").Handle(),
                             {Talvek::Vector2(c.x - 0.1f, c.y - 0.1f), Talvek::Vector2(c.x + 0.1f, c.y - 0.1f),
                              Talvek::Vector2(c.x, c.y + 0.15f)});
        spell.Fire(combat());
    }
    // Her slash from the held arm toward herself: it pulls the arm.
    static void pullArm(const EntityHandle& arm) {
        const Vector3 centre(0, of<CombatHandle>(arm).YCenter(), 0);
        SlashSpellEvent cut;
        cut.InitFromStroke(*world(), entity("Player").Handle(),
                           {screenPoint(CombatSystem::WorldPositionOf(arm) + centre),
                            screenPoint(CombatSystem::WorldPositionOf(entity("Player")) + centre)});
        cut.Fire(combat());
    }
    // Her staff swing at the head.
    static void swingAt(const EntityHandle& head) {
        const Vector3 at = CombatSystem::WorldPositionOf(head);
        ConicAttackEvent swing;
        swing.factionMask = CombatFaction::ENEMY;
        swing.damage = SWING_DAMAGE;
        swing.attackKind = AttackKind::Light;
        swing.source = entity("Player");
        swing.apex = Talvek::Vector2(at.x, at.z - 1.0f);
        swing.direction = Vector3(0, 0, 1);
        swing.angle = 90.0f;
        swing.range = 1.5f;
        swing.Fire(combat());
    }
};

TEST_F(GuardianArenaTest, LaylaWakesTheGuardianBringsItDownThriceAndTheExitOpens) {
    start(ARENA);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    Boss1Handle boss;
    EntityHandle guardian;
    std::map<float, unsigned> spawnerAt;   // x of each spawn point -> its number
    atSeam([&] {
        Talvek::Random::Shared().Seed(4242);
        guardian = entity("Guardian");
        boss = guardian.Get<Boss1Handle>();
        for (unsigned k = 1; k <= 8; ++k) {
            const std::string name = "Spawner" + std::to_string(k);
            spawnerAt[of<Talvek::TransformHandle>(entity(name.c_str())).Position().x] = k;
        }
    });
    ASSERT_TRUE(boss.Exists());
    ASSERT_TRUE(boss.Started());
    for (int n = 0; n < 30; ++n) {
        frame();
    }
    EXPECT_EQ(boss.State(), S::Dormant);
    EXPECT_EQ(boss.AnimState(), 18);
    EXPECT_TRUE((TileMap::Instance().CellFlags(10, 18) & 0x02) != 0) << "the exit's gate stands";
    UndergroundWallHandle gate;
    atSeam([&] { gate = of<UndergroundWallHandle>(entity("ExitGate")); });
    ASSERT_TRUE(gate.Exists());
    EXPECT_EQ(gate.Active(), 1) << "and its stones with it";

    // She steps into the entry box.
    atSeam([] { placePlayer(Vector3(10.5f, 0, 4.5f)); });
    ASSERT_TRUE(frameUntil([&] { return boss.State() == S::Awaken; }));
    EXPECT_EQ(boss.AnimState(), 17);
    int32_t woken = S::Awaken;
    ASSERT_TRUE(frameUntil([&] {
        woken = boss.State();
        return woken != S::Awaken;
    }));
    EXPECT_EQ(woken, S::Decide);

    const EntityHandle arm = guardian.Child(1);
    const EntityHandle head = guardian.Child(2);
    std::vector<int32_t> phasesRoared;
    std::vector<std::set<unsigned>> roars;
    std::vector<EntityHandle> saplings;
    int downings = 0;
    bool swung = false;
    int32_t last = -1;
    const bool dead = frameUntil(
        [&] {
            const int32_t state = boss.State();
            if (state != last) {
                if (state == S::PhaseOne || state == S::PhaseTwo) {
                    phasesRoared.push_back(state);
                }
                if (last == S::Roar) {
                    // The roar just ended: its saplings are the summons not seen before.
                    std::set<unsigned> points;
                    for (const EntityHandle& sapling : boss.Summons()) {
                        if (std::find(saplings.begin(), saplings.end(), sapling) == saplings.end()) {
                            saplings.push_back(sapling);
                            points.insert(spawnerAt[of<Talvek::TransformHandle>(sapling).Position().x]);
                        }
                    }
                    roars.push_back(points);
                }
                last = state;
            }
            if (state == S::ArmDown && !boss.IsEntangled()) {
                entangleArm(arm);
            }
            if (state == S::ArmEntangled && !boss.ArmStatus().Has(StatusEffectFlags::Pull)) {
                pullArm(arm);
            }
            if ((state == S::Fall || state == S::Flounder) && !swung &&
                of<CombatHandle>(head).VulnerabilityCode() == VulnerabilityCode::V) {
                swingAt(head);
                swung = true;
                ++downings;
            }
            if (state == S::Recover) {
                swung = false;
            }
            return state == S::Dead;
        },
        std::chrono::seconds(150));
    ASSERT_TRUE(dead) << "the guardian stands in state " << boss.State() << " after " << downings << " downings";
    EXPECT_EQ(downings, 3);
    EXPECT_EQ(phasesRoared, (std::vector<int32_t>{S::PhaseOne, S::PhaseTwo}));
    EXPECT_EQ(boss.AnimState(), 3);
    EXPECT_LE(boss.Combat().Health(), 0.0f);

    // Each phase's roar brought two saplings up at two different points among the first seven.
    ASSERT_EQ(roars.size(), 2u);
    for (const std::set<unsigned>& points : roars) {
        EXPECT_EQ(points.size(), 2u);
        for (unsigned point : points) {
            EXPECT_GE(point, 1u);
            EXPECT_LE(point, 7u);
        }
    }

    // Its saplings die with it, and its script opens the exit.
    EXPECT_TRUE(frameUntil([&] {
        for (const EntityHandle& sapling : saplings) {
            if (world()->IsLive(sapling.Handle()) && of<CombatHandle>(sapling).Health() > 0.0f) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_TRUE(frameUntil([] { return (TileMap::Instance().CellFlags(10, 18) & 0x02) == 0; })) << "the exit opens";
    EXPECT_TRUE(frameUntil([&] { return gate.Active() == 0 && gate.Timer() <= 0.0f; })) << "its stones sink";
    EXPECT_EQ(boss.State(), S::Dead);
}

}  // namespace
}  // namespace Quillmoor
