// The demo level's machinery through the game: the Lift carries the Player across the pit's
// open part, the plate gate's scripts sink and raise PlateWall with the wall of its cell, the
// door script opens the big door in its two travels (grinding twice, rumbling only while it
// moves) and slides the beam, and the water's drops are louder near the pit.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/TileMap.h"
#include "game/level/BigDoorSystem.h"
#include "game/level/MovingPlatformSystem.h"
#include "game/level/SoundAreaEmitterSystem.h"
#include "game/level/TranslationDriverSystem.h"
#include "game/level/UndergroundWallSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using std::chrono::seconds;
using Talvek::TransformHandle;
using Talvek::Vector3;

constexpr uint8_t EastWall = 1;

class MoverScenarioTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const char* name) {
        Handle handle = entity(name).Get<Handle>();
        return handle;
    }
    static Vector3 at(const char* name) { return of<TransformHandle>(name).WorldPosition(); }
    // Runs a level script's "main" at its next update, as a trigger list naming it would.
    static void runScript(const char* name) {
        Talvek::EntitySystem* scripts = world()->SystemByType(ComponentTypeId::SquirrelWrap);
        scripts->TriggerComponent(entity(name).ComponentHandle(ComponentTypeId::SquirrelWrap));
    }
    static void placePlayer(const Vector3& p) {
        KinematicBody* body = of<KinematicBodyHandle>("Player").Body();
        body->MoveTo(p);
        body->velocity_ = Vector3::Zero;
    }
    static bool eastWallOf(uint32_t x, uint32_t z) { return (TileMap::Instance().CellFlags(x, z) & EastWall) != 0; }
};

TEST_F(MoverScenarioTest, TheLiftCarriesThePlayerAcrossThePit) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    // On board while the Lift is still on its first leg north.
    atSeam([] {
        ASSERT_TRUE(of<MovingPlatformHandle>("Lift").Exists());
        placePlayer(at("Lift"));
    });
    float lowest = 0.0f;
    ASSERT_TRUE(frameUntil(
        [&] {
            lowest = std::min(lowest, at("Player").y);
            return at("Lift").z > 4.15f;
        },
        seconds(5)));
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    atSeam([&] {
        const Vector3 player = at("Player");
        EXPECT_GT(player.z, 3.6f) << "carried over the pit";
        EXPECT_NEAR(player.x, 10.5f, 0.3f);
        EXPECT_GT(lowest, -0.1f) << "never fell";
    });
    // And back south with it after the rest.
    ASSERT_TRUE(frameUntil([] { return at("Lift").z < 2.25f; }, seconds(8)));
    atSeam([] { EXPECT_LT(at("Player").z, 2.8f); });
}

TEST_F(MoverScenarioTest, ThePlateScriptsSinkAndRaiseThePlateWallWithItsCell) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    // "Active" 1 in the data: it rises out of the ground at the start.
    ASSERT_TRUE(frameUntil([] { return at("PlateWall").y > 0.999f; }, seconds(4)));
    atSeam([] {
        EXPECT_TRUE(eastWallOf(7, 9));
        runScript("PlateGateOpen");
    });
    ASSERT_TRUE(frameUntil([] { return at("PlateWall").y < -1.099f; }, seconds(4)));
    atSeam([] {
        EXPECT_FALSE(eastWallOf(7, 9));
        EXPECT_EQ(of<UndergroundWallHandle>("PlateWall").Active(), 0);
        runScript("PlateGateShut");
    });
    ASSERT_TRUE(frameUntil([] { return at("PlateWall").y > 0.999f; }, seconds(4)));
    atSeam([] { EXPECT_TRUE(eastWallOf(7, 9)); });
}

TEST_F(MoverScenarioTest, TheDoorScriptOpensTheBigDoorInTwoTravelsAndSlidesTheBeam) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    // The grinds play in real time: the first frames, which build the lit level's shaders on
    // a single-threaded software renderer, would outlast the first one.
    settle();
    atSeam([] {
        EXPECT_TRUE(eastWallOf(7, 2));
        EXPECT_EQ(of<SoundAreaEmitterHandle>("BigDoor").Active(), 0);
        runScript("DoorScript");
    });
    ASSERT_TRUE(frameUntil([] { return of<BigDoorHandle>("BigDoor").Status() == BigDoorSystem::FirstTravel; }));
    atSeam([] {
        EXPECT_TRUE(of<Talvek::SoundEmitterHandle>("BigDoor").IsPlaying("DoorOpen"));
        EXPECT_EQ(of<SoundAreaEmitterHandle>("BigDoor").Active(), 1);
    });
    // The script waits for the hold and asks for the second travel at once.
    int sawHold = 0;
    ASSERT_TRUE(frameUntil(
        [&] {
            const uint8_t status = of<BigDoorHandle>("BigDoor").Status();
            sawHold += status == BigDoorSystem::SecondTravel ? 1 : 0;
            return status == BigDoorSystem::SecondTravel;
        },
        seconds(7)));
    atSeam([] {
        EXPECT_NEAR(at("BigDoor").y, -1.0f, 0.05f);
        EXPECT_FALSE(eastWallOf(7, 2)) << "the cell opens with the second travel";
        EXPECT_FALSE(of<Talvek::SoundEmitterHandle>("BigDoor").IsPlaying("DoorOpen")) << "the first grind is over";
        EXPECT_EQ(of<SoundAreaEmitterHandle>("BigDoor").Active(), 1);
    });
    ASSERT_TRUE(frameUntil([] { return of<BigDoorHandle>("BigDoor").Status() == BigDoorSystem::Idle; }, seconds(5)));
    atSeam([] {
        EXPECT_NEAR(at("BigDoor").y, -2.0f, 0.05f);
        EXPECT_TRUE(of<Talvek::SoundEmitterHandle>("BigDoor").IsPlaying("DoorOpen")) << "the second grind";
        EXPECT_EQ(of<SoundAreaEmitterHandle>("BigDoor").Active(), 0) << "the rumble stops with the door";
        EXPECT_TRUE(of<TranslationDriverHandle>("DoorBeam").Enabled());
    });
    EXPECT_TRUE(frameUntil([] { return at("DoorBeam").z < 1.21f; }, seconds(3))) << "the beam slides aside";
}

TEST_F(MoverScenarioTest, TheWaterIsLouderNearThePit) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    float far = 0.0f;
    float near = 0.0f;
    frame();
    atSeam([&] { far = of<SoundAreaEmitterHandle>("WaterArea").Fade(); });
    atSeam([] { placePlayer({9.5f, 0, 4.5f}); });
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    atSeam([&] { near = of<SoundAreaEmitterHandle>("WaterArea").Fade(); });
    EXPECT_FLOAT_EQ(near, 1.0f);
    EXPECT_GT(far, 0.0f);
    EXPECT_LT(far, 0.9f);
}

}  // namespace
}  // namespace Quillmoor
