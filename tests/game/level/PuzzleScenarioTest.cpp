// The demo level's puzzles through the game: the spikes strike the Player at the start, the
// crates moved by their bodies onto the plates sink the plate wall and open its cell and one
// pulled off shuts it, blows on the ring switches turn the disc's rings, lightning on the live
// disc puts it out and a second later the big door starts to open, and the bridge pillar,
// entangled and slashed towards the far rim, falls in a burst of dust and the Scout walks across
// the pit on its floor. The crates' and the disc's hint icons follow along.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <functional>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/SpellEvents.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/framework/TileMap.h"
#include "game/level/BigDoorSystem.h"
#include "game/level/DiscSwitchSystem.h"
#include "game/level/PillarBridgeSystem.h"
#include "game/level/UndergroundWallSystem.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "game/ui/UIOverlayInteractIconSystem.h"
#include "tests/engine/particles/ParticleFakes.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using std::chrono::seconds;
using Talvek::TransformHandle;
using Talvek::Vector2;
using Talvek::Vector3;

class PuzzleScenarioTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const char* name) {
        Handle handle = entity(name).Get<Handle>();
        return handle;
    }
    static Vector3 at(const char* name) { return of<TransformHandle>(name).WorldPosition(); }
    // The plate wall's height as its system set it this frame (its world place is brought up
    // to date only later in the frame, so it still shows the rest height at the first seam).
    static float wallHeight() { return of<Talvek::TransformHandle>("PlateWall").Position().y; }
    static void place(const char* name, const Vector3& p) {
        KinematicBody* body = of<KinematicBodyHandle>(name).Body();
        body->MoveTo(p);
        body->velocity_ = Vector3::Zero;
    }
    static CombatSystem& combat() { return *static_cast<CombatSystem*>(world()->SystemByType(CombatSystem::Id)); }
    // The main camera's screen point of a world point.
    static Vector2 screenOf(const Vector3& p) {
        const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        Talvek::Vector4 v(p.x, p.y, p.z, 1.0f);
        (camera.Projection() * camera.View()).Transform(v);
        return {v.x / v.w, v.y / v.w};
    }
    static uint8_t disc() {
        return static_cast<const DiscSwitchSystem*>(world()->SystemByType(DiscSwitchSystem::Id))
            ->Disc(*entity("DiscBase").ComponentHandle(DiscSwitchSystem::Id));
    }
    static bool eastWallOf(uint32_t x, uint32_t z) { return (TileMap::Instance().CellFlags(x, z) & 1) != 0; }
    static bool iconOn(const char* name) { return of<UIOverlayInteractIconHandle>(name).Enabled(); }
    // The live particles of the bridge pillar's crash dust (its first child), or -1 without it.
    static int dust() {
        const Talvek::EntityHandle pillar = entity("BridgePillar");
        Talvek::ParticleSystemHandle particles;
        if (pillar.ChildCount() > 0) {
            particles = pillar.Child(0).Get<Talvek::ParticleSystemHandle>();
        }
        if (!particles.Exists() || particles.GraphicsParticleSystem() == nullptr) {
            return -1;
        }
        return static_cast<int>(Talvek::Test::LiveSlots(particles.GraphicsParticleSystem()->GetParticles()).size());
    }
};

TEST_F(PuzzleScenarioTest, SpikesStrikeThePlayerStandingAmongThem) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    float before = 0.0f;
    atSeam([&] {
        before = of<CombatHandle>("Player").Health();
        // Moved, not stopped: she keeps the drift her body had.
        of<KinematicBodyHandle>("Player").Body()->MoveTo({12.6f, 0, 9.5f});
    });
    EXPECT_TRUE(frameUntil([&] { return of<CombatHandle>("Player").Health() < before; }, seconds(3)));
    atSeam([&] { EXPECT_FLOAT_EQ(of<CombatHandle>("Player").Health(), before - 5.0f); });
    EXPECT_TRUE(frameUntil([] { return !entity("SpikeEast").Exists() || !world()->IsLive(entity("SpikeEast").Handle()); },
                           seconds(5)))
        << "the spikes go once they have sunk";
}

TEST_F(PuzzleScenarioTest, CratesOnBothPlatesSinkThePlateWallAndOnePulledOffRaisesIt) {
    // Frames of a tenth of a second: at 1/60 s, crate B set down by hand beside its plate
    // is put back where it started on the next frame and never presses the plate.
    fixedFrames(10);
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    ASSERT_TRUE(frameUntil([] { return wallHeight() > 0.999f; }, seconds(4)));
    atSeam([] { place("CrateA", at("PlateA") + Vector3(0.3f, 0, 0)); });
    frame();
    atSeam([] { EXPECT_EQ(of<UndergroundWallHandle>("PlateWall").Active(), 1) << "one plate is not enough"; });
    atSeam([] { place("CrateB", at("PlateB") + Vector3(-0.3f, 0, 0.2f)); });
    ASSERT_TRUE(frameUntil([] { return wallHeight() < -1.09f; }, seconds(4)));
    atSeam([] {
        EXPECT_FALSE(eastWallOf(7, 9));
        EXPECT_NEAR(at("CrateB").x, at("PlateB").x, 0.3f) << "drawn to the plate's centre";
    });
    // The pull spell carries CrateB off (held pulled for a few frames, as a pull lasts).
    for (int i = 0; i < 5; ++i) {
        atSeam([] {
            of<StatusEffectHandle>("CrateB").Flags(StatusEffectFlags::InPull);
            place("CrateB", {4.5f, 0, 10.4f});
        });
    }
    ASSERT_TRUE(frameUntil([] { return wallHeight() > 0.999f; }, seconds(4)));
    atSeam([] { EXPECT_TRUE(eastWallOf(7, 9)); });

    // Each crate hints at the entangle first; rooted, it hints at the pull.
    atSeam([] {
        EXPECT_TRUE(iconOn("CrateAEntangleHint"));
        EXPECT_FALSE(iconOn("CrateASlashHint"));
        of<StatusEffectHandle>("CrateA").Flags(StatusEffectFlags::InEntangle);
    });
    frame();
    atSeam([] {
        EXPECT_FALSE(iconOn("CrateAEntangleHint"));
        EXPECT_TRUE(iconOn("CrateASlashHint"));
        EXPECT_TRUE(iconOn("CrateBEntangleHint")) << "each crate its own hints";
    });
}

TEST_F(PuzzleScenarioTest, RingSwitchesTurnTheDiscAndLightningOnItOpensTheBigDoor) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam([] {
        for (const char* name : {"RingSwitch2", "RingSwitch1"}) {
            const Vector3 p = at(name);
            ConicAttackEvent blow;
            blow.factionMask = CombatFaction::SWITCH;
            blow.apex = Vector2(p.x - 1.0f, p.z);
            blow.direction = Vector3(1, 0, 0);
            blow.range = 2.0f;
            blow.Fire(combat());
        }
    });
    // Two turns of 5 s, one after the other.
    ASSERT_TRUE(frameUntil([] { return disc() == DiscSwitchSystem::Live; }, seconds(14))) << "both rings turned back";
    atSeam([] {
        EXPECT_NEAR(of<TransformHandle>("DiscOuter").Rotation().y, 0.0f, 1.0f);
        EXPECT_EQ(of<CombatTriggerHandle>("DiscBase").Enabled(), 1u);
        const Vector3 p = at("DiscBase");
        LightningSpellEvent bolt;
        bolt.factionMask = CombatFaction::SWITCH;
        bolt.point = screenOf(p);   // where the player's stroke put the strike
        bolt.Fire(combat());
    });
    ASSERT_TRUE(frameUntil([] { return disc() == DiscSwitchSystem::Off; }, seconds(2)));
    atSeam([] { EXPECT_FALSE(iconOn("DiscLightningHint")) << "its lightning hint goes with it"; });
    atSeam([] { EXPECT_EQ(of<BigDoorHandle>("BigDoor").Status(), BigDoorSystem::Idle) << "the reward waits a second"; });
    EXPECT_TRUE(frameUntil([] { return of<BigDoorHandle>("BigDoor").Status() == BigDoorSystem::FirstTravel; }, seconds(2)));
}

TEST_F(PuzzleScenarioTest, TheEntangledPillarSlashedTowardsTheFarRimFallsIntoABridge) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    atSeam([] {
        CombatHandle pillar = of<CombatHandle>("BridgePillar");
        ASSERT_TRUE(pillar.Exists());
        EntangleSpellEvent roots;
        pillar.HitListeners().Invoke(&roots);
    });
    frame();
    atSeam([] {
        // The stroke's ends, from the pillar to the far rim, as the player drew them on screen.
        const Vector3 p = at("BridgePillar");
        const float h = p.y + of<CombatHandle>("BridgePillar").YCenter();
        SlashSpellEvent cut;
        cut.firstPoint = screenOf(Vector3(p.x, h, p.z));
        cut.lastPoint = screenOf(Vector3(11.5f, h, 4.0f));
        of<CombatHandle>("BridgePillar").HitListeners().Invoke(&cut);
        EXPECT_EQ(static_cast<const PillarBridgeSystem*>(world()->SystemByType(PillarBridgeSystem::Id))
                      ->StateOf(*entity("BridgePillar").ComponentHandle(PillarBridgeSystem::Id)),
                  PillarBridgeSystem::Falling);
    });
    frame();
    atSeam([] {
        const CameraShakeHandle shake = of<CameraShakeHandle>("Camera");
        EXPECT_FLOAT_EQ(shake.Magnitude(), 0.01f) << "the camera trembles while it falls";
        EXPECT_GT(shake.Remaining(), 2.5f);
        EXPECT_EQ(dust(), 0) << "no dust before the crash";
    });
    ASSERT_TRUE(frameUntil([] { return of<TransformHandle>("BridgePillar").Rotation().z > 89.9f; }, seconds(5)));
    atSeam([] {
        EXPECT_FLOAT_EQ(of<CameraShakeHandle>("Camera").Magnitude(), 0.055f) << "and shakes at the crash";
        EXPECT_EQ(dust(), static_cast<int>(PillarBridgeSystem::CollapseParticles)) << "in a burst of dust";
    });
    ASSERT_TRUE(frameUntil([] { return at("PillarFloor").y < 0.01f; }, seconds(4))) << "the pillar's floor is in place";
    EXPECT_NEAR(at("PillarFloor").y, 0.0f, 1e-3f) << "the floor rests at the rim's height, not a frame's fall below";
    // The Scout walks to the pit's west rim and over the fallen bridge to the east rim: never
    // below its deck, never a fall (which would put it back at a safe place).
    const auto walk = [this](const Vector3& velocity, const std::function<bool()>& done) {
        return frameUntil([&] {
            if (of<JumpableEntityHandle>("Scout").JumpVector().IsZero()) {
                of<KinematicBodyHandle>("Scout").Velocity(velocity);
            }
            return done();
        }, seconds(6));
    };
    ASSERT_TRUE(walk({0, 0, -2}, [] { return at("Scout").z < 4.05f; })) << "down the west rim";
    float lowest = 0.0f;
    float backwards = 0.0f;   // a fall puts it back on a rim: a step back along x
    float last = at("Scout").x;
    EXPECT_TRUE(walk({2, 0, 0}, [&] {
        lowest = std::min(lowest, at("Scout").y);
        backwards = std::max(backwards, last - at("Scout").x);
        last = at("Scout").x;
        return at("Scout").x > 13.3f;
    })) << "over the pit";
    EXPECT_GT(lowest, -0.2f) << "on the floor, not in the pit";
    EXPECT_LT(backwards, 0.1f);
}

}  // namespace
}  // namespace Quillmoor
