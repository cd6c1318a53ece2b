// The demo level through StateGame: its tile map becomes the physics world's walls, and bodies
// made in code meet the inner wall, cross an open shared edge and are held by a half-step; the
// ground probes read its floor, raised area, slope and pit. Two training dummies stand where
// the walkers go (one on the first walker's start, one at the slope's top); their bodies are
// switched off, so that the walkers meet the tile map alone.
#include <gtest/gtest.h>

#include <functional>

#include "engine/app/Game.h"
#include "engine/foundation/math/Matrix.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/physics/PhysicsBody.h"
#include "game/physics/PhysicsWorld.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

constexpr float Radius = 0.25f;
constexpr float Reach = Radius + 1.0f / 64;
constexpr float Step = 0.05f;   // preset displacement per frame
constexpr int Frames = 40;

class PhysicsCoreDemoLevelTest : public Test::LevelFixture {
protected:
    // Runs action at the next seams, while the update thread waits, for as many frames.
    void atSeams(int frames, std::function<void()> action) {
        seamAction_ = std::move(action);
        const auto seam = Talvek::SyncPoint::Function::FromMethod<PhysicsCoreDemoLevelTest,
                                                                  &PhysicsCoreDemoLevelTest::onSeam_>(this);
        Talvek::Game::Instance().SyncPoint().AddSyncFunc(seam);
        for (int i = 0; i < frames; ++i) {
            frame();
        }
        Talvek::Game::Instance().SyncPoint().RemoveSyncFunc(seam);
    }

private:
    void onSeam_(void*) { seamAction_(); }

    std::function<void()> seamAction_;
};

TEST_F(PhysicsCoreDemoLevelTest, BodiesMeetTheLevelsWallsAndStepsAndTheProbesReadItsGround) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    PhysicsWorld& physics = PhysicsWorld::Instance();

    struct Walker {
        Talvek::Vector3 start, direction;
        KinematicBody* body = nullptr;
    };
    Walker walkers[] = {
        {{6.5f, 0, 5.5f}, {1, 0, 0}},   // toward the wall between the two rooms at x = 8
        {{3.5f, 0, 6.5f}, {0, 0, 1}},   // up the slope onto the raised area: an open edge
        {{2.5f, 0, 6.5f}, {0, 0, 1}},   // from the floor against the raised area: a half-step
    };
    float heights[4] = {};
    atSeams(1, [&] {
        EXPECT_EQ(physics.Width(), 16u);
        EXPECT_EQ(physics.Depth(), 12u);
        for (const char* dummy : {"RootedDummy", "DummyWest"}) {
            KinematicBodyHandle body = entity(dummy).Get<KinematicBodyHandle>();
            ASSERT_TRUE(body.Exists() && body.Body() != nullptr) << dummy;
            body.Body()->flags_ &= ~PhysicsBody::Enabled;
        }
        for (Walker& w : walkers) {
            w.body = physics.AddKinematicBody(w.start, 0, 1, 0);
            w.body->flags_ |= PhysicsBody::CollisionLayerEnvironment;
            ASSERT_NE(physics.AddSphere(w.body, Talvek::Matrix::Identity, Radius), nullptr);
        }
        const float points[4][2] = {{4.5f, 4.5f}, {3.5f, 8.5f}, {3.5f, 6.5f}, {11.5f, 4.5f}};
        for (int i = 0; i < 4; ++i) {
            heights[i] = GroundProbe::HeightAt(points[i][0], points[i][1], 0);
        }
    });
    EXPECT_NEAR(heights[0], 0.0f - 0.0001f, 1e-5f) << "floor";
    EXPECT_NEAR(heights[1], 0.5f - 0.0001f, 1e-5f) << "raised area";
    EXPECT_NEAR(heights[2], 0.25f - 0.0001f, 1e-5f) << "slope";
    EXPECT_NEAR(heights[3], -2.0f - 0.0001f, 1e-5f) << "pit";

    atSeams(Frames, [&] {
        for (Walker& w : walkers) {
            w.body->displacement_ = w.direction * Step;
            w.body->flags_ |= PhysicsBody::DisplacementSet;
        }
    });
    // Read at the next seam, once the last of those steps has run.
    Talvek::Vector3 ends[3];
    bool metWall = false;
    atSeams(1, [&] {
        for (int i = 0; i < 3; ++i) {
            ends[i] = walkers[i].body->position_;
        }
        const PhysicsBody& held = *walkers[0].body;
        for (const auto* list : {&held.touched_, &held.contacts_}) {
            for (const PhysicsBody* other : *list) {
                metWall |= other == HeightMapCollision::WallBody();
            }
        }
    });
    EXPECT_NEAR(ends[0].x, 8.0f - Reach, 0.01f);
    EXPECT_LT(ends[0].x, 8.0f - Reach);
    EXPECT_TRUE(metWall);
    EXPECT_NEAR(ends[1].z, 6.5f + Step * Frames, 1e-3f);
    EXPECT_NEAR(ends[2].z, 7.0f - Reach, 0.01f);
    EXPECT_LT(ends[2].z, 7.0f - Reach);
}

}  // namespace
}  // namespace Quillmoor
