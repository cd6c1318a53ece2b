/*
 * Checks the camera that frames the queen's fight: its activate and deactivate triggers, the point
 * its spring settles on, and the velocity it keeps between activations. The triggers are fired
 * directly on their components, and the results are read from the camera system's per-component
 * state, the pivot's world position and the player's cameraHooked flag. World positions are
 * refreshed by an update with zero time, which does not move the rig.
 */
#include "game/enemies/SwampQueenCameraSystem.h"

#include "engine/graphics/render/CameraSystem.h"
#include "game/enemies/ActivateSwampQueenCameraSystem.h"
#include "game/enemies/DeactivateSwampQueenCameraSystem.h"
#include "tests/game/enemies/SwampFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class SwampQueenCameraSystemTest : public SwampFixture {
protected:
    void SetUp() override {
        SwampFixture::SetUp();
        // The arena comes first because it sets camera_ to its own camera entity; the assignment
        // below replaces that handle, and index() relies on the new one.
        arena();
        pivot_ = makeTree({"CameraPivot",
                           {transformAt({10, 8, 0})},
                           {Tree{"MainCamera", {transformAt({0, 0, 0}), Record(Talvek::CameraSystem::Id).Set("IsMainCamera", uint32_t(1))}, {}}}});
        camera_ = make("QueenCamera", {Record(SwampQueenCameraSystem::Id)});
        on_ = make("CameraOn", {Record(ActivateSwampQueenCameraSystem::Id)});
        off_ = make("CameraOff", {Record(DeactivateSwampQueenCameraSystem::Id)});
    }
    void trigger(const Talvek::EntityHandle& e, unsigned type) {
        // The type must be that of a component on e, since it selects both the system and the
        // handle.
        world_->SystemByType(type)->TriggerComponent(e.ComponentHandle(type));
    }
    SwampQueenCameraSystem& cameras() { return *static_cast<SwampQueenCameraSystem*>(world_->SystemByType(SwampQueenCameraSystem::Id)); }
    unsigned index() { return *camera_.ComponentHandle(SwampQueenCameraSystem::Id); }
    Vector3 rig() { return handleOf<Talvek::TransformHandle>(pivot_).WorldPosition(); }
    uint8_t follow() { return layla().Record().cameraHooked; }

    Talvek::EntityHandle pivot_, on_, off_;
};

TEST_F(SwampQueenCameraSystemTest, TriggersHandTheRigOverAndBackIdempotently) {
    // Deactivating first must leave the player's camera hooked, not toggle it.
    trigger(off_, DeactivateSwampQueenCameraSystem::Id);   // without a prior activation
    EXPECT_FALSE(cameras().Active(index()));
    EXPECT_EQ(follow(), 1);
    trigger(on_, ActivateSwampQueenCameraSystem::Id);
    trigger(on_, ActivateSwampQueenCameraSystem::Id);
    EXPECT_TRUE(cameras().Active(index()));
    EXPECT_EQ(follow(), 0);
    trigger(off_, DeactivateSwampQueenCameraSystem::Id);
    EXPECT_FALSE(cameras().Active(index()));
    EXPECT_EQ(follow(), 1);
}

TEST_F(SwampQueenCameraSystemTest, TheRigSettles35PercentTowardTheQueenAndStandsStillAtDtZero) {
    world_->Update(0.0f);
    const Vector3 before = rig();
    trigger(on_, ActivateSwampQueenCameraSystem::Id);
    world_->Update(0.0f);
    world_->Update(0.0f);
    EXPECT_VEC3(rig(), before);
    // 300 frames give the spring five seconds to come to rest.
    frames(300);
    world_->Update(0.0f);
    // Player (10, 1, 4), queen (10, 0, 10).
    EXPECT_VEC3(rig(), Vector3(10, 0.65f, 6.1f));
}

TEST_F(SwampQueenCameraSystemTest, TheSpringKeepsItsVelocityWhileInactive) {
    Vector3 position(0, 0, 0);
    Vector3 velocity(0, 0, 0);
    // SpringStep updates position and velocity in place, so from rest one step toward x = 10 must
    // raise both.
    SwampQueenCameraSystem::SpringStep(position, velocity, Vector3(10, 0, 0), DT);
    EXPECT_GT(position.x, 0.0f);
    EXPECT_GT(velocity.x, 0.0f);
    trigger(on_, ActivateSwampQueenCameraSystem::Id);
    // Three frames stop the spring in mid-flight, so there is a velocity to keep.
    frames(3);
    const Vector3 kept = cameras().Velocity(index());
    ASSERT_GT(kept.LengthSquared(), 0.0f);
    trigger(off_, DeactivateSwampQueenCameraSystem::Id);
    world_->Update(0.0f);   // world matrices of the last step
    const Vector3 parked = rig();
    frames(5);
    EXPECT_VEC3(cameras().Velocity(index()), kept);
    EXPECT_VEC3(rig(), parked);
    // The next activation starts from that velocity: the first step matches the spring's.
    Vector3 expected = parked;
    Vector3 v = kept;
    // The same step by hand from the parked position and kept velocity; a velocity reset on
    // activation would give another position. The target assumes that player and queen still stand
    // where the arena put them.
    SwampQueenCameraSystem::SpringStep(expected, v, Vector3(10, 0.65f, 6.1f), DT);
    trigger(on_, ActivateSwampQueenCameraSystem::Id);
    frame(DT);
    world_->Update(0.0f);
    EXPECT_VEC3(rig(), expected);
}

}  // namespace
}  // namespace Quillmoor::Testing
