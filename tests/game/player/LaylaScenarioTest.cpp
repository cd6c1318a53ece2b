// Layla in the demo level through the game, driven by keys on the game's window: the intro
// run, running along the camera's forward with W, turning with D, stopping on release,
// rolling with Space, being held by the west wall, the camera pivot following her, and the
// pit: death, then the safe spot with the health she had.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/animation/AnimationController.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/physics/KinematicBody.h"
#include "game/player/LaylaSystem.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using std::chrono::seconds;
using Talvek::TransformHandle;
using Talvek::Vector3;

constexpr uint8_t KeyW = 87, KeyS = 83, KeyA = 65, KeyD = 68, KeySpace = 32;

class LaylaScenarioTest : public Test::LevelFixture {
protected:
    static LaylaHandle layla() {
        LaylaHandle handle = entity("Player").Get<LaylaHandle>();
        return handle;
    }
    static Vector3 at(const char* name) {
        TransformHandle transform = entity(name).Get<TransformHandle>();
        return transform.WorldPosition();
    }
    static int state() { return layla().State(); }
    bool reaches(int wanted) {
        return frameUntil([&] { return state() == wanted; }, seconds(8));
    }
};

TEST_F(LaylaScenarioTest, RunsWithTheKeysAlongTheCameraRollsAndIsFollowed) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    Vector3 start;
    atSeam([&] {
        ASSERT_TRUE(layla().Exists());
        Talvek::EntityHandle pivot = entity("CameraPivot");
        ASSERT_TRUE(pivot.Exists());
        ASSERT_TRUE(layla().Record().cameraEntityTransform.Exists());
        EXPECT_EQ(layla().Record().cameraEntityTransform.ParentEntity(), pivot)
            << "the Player's CameraEntity names the pivot by id";
        start = at("Player");
    });

    // The intro run carries her north at 0.1 x MoveSpeed, then she stands.
    ASSERT_TRUE(reaches(PlayerState::Idle));
    atSeam([&] {
        const Vector3 now = at("Player");
        EXPECT_NEAR(now.x, start.x, 0.05f);
        EXPECT_GT(now.z, start.z + 0.5f) << "ran north";
        EXPECT_LT(now.z, 6.5f) << "short of the raised area";
    });

    // W: state 3, at MoveSpeed along the camera's flat forward (+z in this level); her tree
    // plays the run, so her legs swing.
    key(KeyW, true);
    ASSERT_TRUE(reaches(PlayerState::Run));
    atSeam([] {
        const Vector3 velocity = layla().Record().velocity;
        EXPECT_NEAR(velocity.Length(), layla().MoveSpeed(), 1e-3f);
        EXPECT_NEAR(velocity.z, layla().MoveSpeed(), 1e-3f);
        EXPECT_FALSE(std::isnan(layla().Record().yaw));
    });
    float widest = 0.0f, other = 0.0f;
    bool running = true;
    for (int i = 0; i < 30 && running; ++i) {
        frame();
        atSeam([&] {
            Talvek::ModelHandle model = entity("Player").Get<Talvek::ModelHandle>();
            ASSERT_TRUE(model.Exists() && model.Controller() != nullptr);
            // A leg's forward swing: the z of its down direction (0 at rest).
            const auto swing = [&](const char* bone) { return -model.Controller()->BoneTransform(bone, 0)[2][1]; };
            if (std::fabs(swing("LeftLeg")) > std::fabs(widest)) {
                widest = swing("LeftLeg");
                other = swing("RightLeg");
            }
            running = state() == PlayerState::Run;
        });
    }
    EXPECT_GT(std::fabs(widest), 0.1f) << "the left leg swings off its rest";
    EXPECT_NEAR(other, -widest, 0.05f) << "the legs swing against each other";
    key(KeyW, false);
    ASSERT_TRUE(reaches(PlayerState::Idle));
    key(KeyS, true);
    EXPECT_TRUE(frameUntil([] { return at("Player").z < 4.0f; }, seconds(5)));
    key(KeyS, false);
    ASSERT_TRUE(reaches(PlayerState::Idle));

    // D: east, turned toward it within a few turn durations; A against the west wall holds her.
    key(KeyD, true);
    ASSERT_TRUE(reaches(PlayerState::Run));
    atSeam([] { EXPECT_NEAR(layla().Record().velocity.x, layla().MoveSpeed(), 1e-3f); });
    EXPECT_TRUE(frameUntil([] { return std::fabs(layla().Record().yaw - layla().Record().targetYaw) < 2.0f; },
                           seconds(3)));
    ASSERT_TRUE(frameUntil([] { return at("Player").x > 4.0f; }, seconds(5)));
    atSeam([] {
        EXPECT_NEAR(std::fmod(layla().Record().yaw + 720.0f, 360.0f), 90.0f, 2.0f)
            << layla().Record().yaw << " " << layla().Record().targetYaw << " state " << state();
    });
    key(KeyD, false);
    ASSERT_TRUE(reaches(PlayerState::Idle));
    key(KeyA, true);
    EXPECT_TRUE(frameUntil([] { return at("Player").x < 1.5f; }, seconds(5)));
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    atSeam([] { EXPECT_GT(at("Player").x, 1.39f) << "held by the wall at x = 1"; });
    key(KeyA, false);
    ASSERT_TRUE(reaches(PlayerState::Idle));

    // Space: a roll, heard, that returns to idle by itself.
    key(KeySpace, true);
    ASSERT_TRUE(reaches(PlayerState::Roll));
    atSeam([] {
        Talvek::SoundEmitterHandle sound = layla().Record().sound;
        ASSERT_TRUE(sound.Exists());
        EXPECT_TRUE(sound.IsPlaying("Roll0") || sound.IsPlaying("Roll1") || sound.IsPlaying("Roll2"));
    });
    key(KeySpace, false);
    ASSERT_TRUE(reaches(PlayerState::Idle));

    // The pivot, and with it the camera, has come along.
    for (int i = 0; i < 60; ++i) {
        frame();
    }
    atSeam([] {
        const Vector3 player = at("Player");
        const Vector3 pivot = at("CameraPivot");
        EXPECT_NEAR(pivot.x, player.x, 0.1f) << "state " << state() << " y " << player.y << " pivot y " << pivot.y;
        EXPECT_NEAR(pivot.z, player.z, 0.1f);
    });

    // Put down in the pit beside the bridge: death, then back on safe ground with her health.
    Vector3 safe;
    float health = 0.0f;
    atSeam([&] {
        health = layla().Health();
        JumpableEntityHandle jump = entity("Player").Get<JumpableEntityHandle>();
        safe = jump.SafePosition();
        layla().Record().teleportTarget = Vector3(11.5f, 0, 4.0f);
        layla().ChangeState(PlayerState::Teleport);
    });
    ASSERT_TRUE(reaches(PlayerState::Death));
    ASSERT_TRUE(frameUntil([] { return state() == PlayerState::Idle; }, seconds(8)));
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    atSeam([&] {
        const Vector3 back = at("Player");
        EXPECT_NEAR(back.x, safe.x, 0.05f);
        EXPECT_NEAR(back.z, safe.z, 0.05f);
        EXPECT_FLOAT_EQ(layla().Health(), health);
        EXPECT_FLOAT_EQ(Talvek::Game::Instance().TimeMultiplier(), 1.0f);
    });
}

// The cursor at the window's centre: the main camera's view axis meets the ground ahead of it,
// and facing the mouse turns her toward that point.
TEST_F(LaylaScenarioTest, FacingTheMouseTurnsTowardTheGroundUnderTheCursor) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    settle();
    Talvek::Window* window = Talvek::Game::Instance().Window();
    Talvek::Test::PushMotion(window->Handle(), static_cast<int>(window->Size().x / 2), static_cast<int>(window->Size().y / 2));
    frame();
    atSeam([] {
        const Talvek::Matrix camera = Talvek::CameraSystem::MainCamera().Transform().World();
        const Vector3 player = at("Player");
        const Vector3 eye = camera.Position(), axis = camera.Forward().Normalized();
        ASSERT_LT(axis.y, -0.1f) << "the demo camera looks down";
        const Vector3 ground = eye + axis * ((player.y - eye.y) / axis.y);
        const Vector3 wanted = (ground - player).Normalized();

        LaylaHandle handle = layla();
        handle.FaceMouse();
        const PlayerRecord& r = handle.Record();
        EXPECT_NEAR(r.lungeDirection.x, wanted.x, 0.02f);
        EXPECT_NEAR(r.lungeDirection.z, wanted.z, 0.02f);
        // The yaw of a direction d is atan2(d.x, -d.z): the model faces its -z.
        const float yaw = std::atan2(wanted.x, -wanted.z) * 180.0f / 3.14159265f;
        EXPECT_NEAR(std::remainder(r.targetYaw - yaw, 360.0f), 0.0f, 1.0f) << r.targetYaw << " vs " << yaw;
        EXPECT_EQ(r.startYaw, r.yaw);
        EXPECT_NEAR(r.moveInput.Length(), 1.0f, 0.01f);
    });
}

// A strong hit of hers asks for a shake: the camera under the pivot shakes, the request clears.
TEST_F(LaylaScenarioTest, AStrongHitShakesTheCameraUnderThePivot) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam([] {
        ASSERT_TRUE(layla().Record().cameraShake.Exists()) << "the main camera shakes";
        layla().Record().cameraShakeRequest = 1;
    });
    frame();
    atSeam([] {
        EXPECT_EQ(layla().Record().cameraShakeRequest, 0);
        EXPECT_FLOAT_EQ(layla().Record().cameraShake.Magnitude(), 0.025f);
        EXPECT_GT(layla().Record().cameraShake.Remaining(), 0.0f);
    });
}

}  // namespace
}  // namespace Quillmoor
