// The demo level's walkers end to end through the game, steered by their body's velocity at
// the frame handshake: the walls and the pillar hold them, the Player hops up the half step
// of the raised area and sets off the GateTrigger there, the Scout crosses the bridge over
// the pit, falls into the pit beside it and is put back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "engine/world/TransformSystem.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/triggers/OBBTriggerSystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Talvek::TransformHandle;
using Talvek::Vector3;

class PhysicsDemoLevelTest : public Test::LevelFixture {
protected:
    template <class Handle>
    static Handle of(const char* name) {
        Handle handle = entity(name).Get<Handle>();
        return handle;
    }
    static Vector3 at(const char* name) { return of<TransformHandle>(name).WorldPosition(); }

    // Steers the walker with the velocity (whenever it is not in the middle of a jump) until
    // done holds at a handshake; false when it does not within the timeout.
    bool walk(const char* name, const Vector3& velocity, const std::function<bool()>& done,
              milliseconds timeout = seconds(6)) {
        return frameUntil(
            [&] {
                if (of<JumpableEntityHandle>(name).JumpVector().IsZero()) {
                    of<KinematicBodyHandle>(name).Velocity(velocity);
                }
                return done();
            },
            timeout);
    }
    // Keeps steering for a while, so that whatever holds the walker has had time to.
    void push(const char* name, const Vector3& velocity) {
        walk(name, velocity, [] { return false; }, seconds(1));
    }
};

TEST_F(PhysicsDemoLevelTest, WalkersAreHeldHopAndTriggerCrossTheBridgeAndAreSavedFromThePit) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    // The walkers are steered by hand here: the Player's own steering is taken out.
    atSeam(handSteerPlayer);
    // The roaming Walker beside the bridge is stopped, so that where its random walk takes it
    // (which any other draw from the shared generator changes) cannot bump the Scout off the deck.
    atSeam([] {
        const Talvek::EntityHandle walker = entity("Walker");
        if (walker.Exists()) {
            world()->RemoveComponent(walker.Handle(), ComponentTypeId::BehaviorTree);
            world()->RemoveComponent(walker.Handle(), ComponentTypeId::Steering);
        }
    });
    atSeam([] {
        if (of<KinematicBodyHandle>("Walker").Exists()) {
            of<KinematicBodyHandle>("Walker").Velocity(Vector3(0, 0, 0));
        }
    });
    atSeam([] {
        for (const char* name : {"Player", "Scout", "Pillar", "Crate", "Bridge", "GateTrigger"}) {
            EXPECT_TRUE(entity(name).Exists()) << name;
        }
        ASSERT_NE(of<KinematicBodyHandle>("Player").Body(), nullptr);
        EXPECT_FALSE(of<OBBTriggerHandle>("GateTrigger").Fired());
    });

    // The west wall holds the Player.
    ASSERT_TRUE(walk("Player", {-2, 0, 0}, [] { return at("Player").x < 1.6f; }));
    push("Player", {-2, 0, 0});
    atSeam([] { EXPECT_GT(at("Player").x, 1.39f) << "held by the wall at x = 1"; });

    // Up the half step it is pushed against, then through the gate.
    ASSERT_TRUE(walk("Player", {2, 0, 0}, [] { return at("Player").x > 2.45f; }));
    bool hopped = false;
    EXPECT_TRUE(walk("Player", {0, 0, 2}, [&] {
        hopped |= !of<JumpableEntityHandle>("Player").JumpVector().IsZero();
        return at("Player").z > 7.2f && of<JumpableEntityHandle>("Player").JumpVector().IsZero();
    })) << "across the step at z = 7";
    atSeam([&] {
        EXPECT_TRUE(hopped);
        EXPECT_NEAR(at("Player").y, 0.5f, 0.01f) << "on the raised ground";
        EXPECT_FALSE(of<OBBTriggerHandle>("GateTrigger").Fired());
    });
    EXPECT_TRUE(walk("Player", {0, 0, 2}, [] { return of<OBBTriggerHandle>("GateTrigger").Fired(); }));
    atSeam([] { EXPECT_GT(at("Player").z, 7.9f) << "fired on entering the box"; });

    // The inner wall and the Pillar hold the Scout.
    ASSERT_TRUE(walk("Scout", {-2, 0, 0}, [] { return at("Scout").x < 8.6f; }));
    push("Scout", {-2, 0, 0});
    atSeam([] { EXPECT_GT(at("Scout").x, 8.39f) << "held by the inner wall"; });
    ASSERT_TRUE(walk("Scout", {2, 0, 0}, [] { return at("Scout").x > 10.4f; }));
    push("Scout", {2, 0, 0});
    atSeam([] { EXPECT_LT(at("Scout").x, 10.75f) << "held by the Pillar (radius 0.5 at x = 11.5)"; });

    // Over the bridge: never below the deck, never a fall.
    ASSERT_TRUE(walk("Scout", {-2, 0, 0}, [] { return at("Scout").x < 9.05f; }));
    ASSERT_TRUE(walk("Scout", {0, 0, -2}, [] { return at("Scout").z < 5.55f; }));
    bool sank = false;
    EXPECT_TRUE(walk("Scout", {2, 0, 0}, [&] {
        sank |= at("Scout").y < -0.1f || of<JumpableEntityHandle>("Scout").FellIntoPit();
        return at("Scout").x > 13.9f && of<JumpableEntityHandle>("Scout").JumpVector().IsZero();
    })) << "across the bridge";
    EXPECT_FALSE(sank);

    // Beside the bridge the pit takes it; the safe position gives it back.
    ASSERT_TRUE(walk("Scout", {0, 0, -2}, [] { return at("Scout").z < 4.05f; }));
    EXPECT_TRUE(walk("Scout", {-2, 0, 0}, [] {
        return of<JumpableEntityHandle>("Scout").FellIntoPit() && of<JumpableEntityHandle>("Scout").JumpVector().IsZero();
    })) << "into the pit";
    atSeam([] {
        EXPECT_NEAR(of<JumpableEntityHandle>("Scout").LandingHeight(), -2.0f, 0.01f);
        JumpableEntityHandle jump = of<JumpableEntityHandle>("Scout");
        jump.ReturnToSafePosition();
        of<KinematicBodyHandle>("Scout").Velocity(Vector3::Zero);
    });
    frame();
    atSeam([] {
        const Vector3 back = at("Scout");
        EXPECT_NEAR(back.x, 9.0f, 1e-3f);
        EXPECT_NEAR(back.z, 8.5f, 1e-3f);
        EXPECT_FALSE(of<JumpableEntityHandle>("Scout").FellIntoPit());
    });
}

}  // namespace
}  // namespace Quillmoor
