/*
 * Calls the script natives for camera moves, letterbox bars and cut-scenes as a script would, then
 * reads the result back from the world's components. The fixture builds a small world holding what
 * the cinematic component works on; a test binds a script machine to that world, calls natives,
 * steps frames, and compares positions, rotations, zoom and flags. Player flags change at once,
 * but slides and moves need frames to run before they can be checked. Steps within a test build on
 * the state the earlier ones left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ui/CinematicSystem.h"
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"
#include "tests/game/player/LaylaFixture.h"
#include "tests/game/ui/UINatives.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::TransformHandle;
using Talvek::UIResizeHandle;
using Talvek::Vector2;
using Talvek::Vector3;
using Testing::CallNative;
using Testing::Record;

constexpr float BAR = 0.1f;   // the letterbox bars' height
const Vector3 PIVOT_START{5, 0, 5};

class CinematicSystemTest : public Testing::LaylaFixture {
protected:
    // The rig, the letterbox, the heads-up bar, the pause family, the player, and last the
    // cinematic component, which finds them all.
    void SetUp() override {
        LaylaFixture::SetUp();
        // The roll of 5 is not zero on purpose of the checks: moves carry no roll argument, and
        // the tests expect this 5 to survive them.
        rig_ = make("CameraPivot", {transformAt(PIVOT_START, {-30, 10, 5})});
        // A child of the rig, so its local z of -10 is the distance behind the pivot, which zoom()
        // reads as 10.
        make("MainCamera", {transformAt({0, 0, -10})}, rig_.Handle());
        for (const char* name : {"UILetterBoxTop", "UILetterBoxBottom"}) {
            make(name, {transformAt({0, 0, 0}), Record(Talvek::ComponentTypeId::UIResize)
                                                    .Set("Position", Vector3(0, 0, 0.2f))
                                                    .Set("Size", Vector2(1, BAR))});
        }
        make("UIBarFamilyEntity", {Record(UIBarFamilyControllerSystem::Id)});
        make("UIPauseMenuFamilyEntity", {Record(UIPauseMenuFamilyControllerSystem::Id)});
        makePlayer({2, 0, 2});
        make("Cinematic", {Record(CinematicSystem::Id)});
        // Borrowed from world_, not owned; the test that resets the world leaves it and
        // inCinematic() alone.
        system_ = static_cast<CinematicSystem*>(world_->SystemByType(CinematicSystem::Id));
        frame(DT);   // world matrices, as every running world has them
    }

    // Looks the entity up anew at each call and does not check that it was found, so the name must
    // be one that SetUp made.
    template <class Handle>
    Handle of(const char* name) {
        EntityHandle entity;
        world_->EntityByName(entity, name);
        return handleOf<Handle>(entity);
    }
    float bottomY() { return of<UIResizeHandle>("UILetterBoxBottom").Position().y; }
    float topY() { return of<UIResizeHandle>("UILetterBoxTop").Position().y; }
    Vector3 pivotPosition() { return of<TransformHandle>("CameraPivot").Position(); }
    Vector3 pivotRotation() { return of<TransformHandle>("CameraPivot").Rotation(); }
    float zoom() { return -of<TransformHandle>("MainCamera").Position().z; }
    bool hudShown() { return of<UIBarFamilyControllerHandle>("UIBarFamilyEntity").Visible(); }
    bool pauseAllowed() { return of<UIPauseMenuFamilyControllerHandle>("UIPauseMenuFamilyEntity").PauseAllowed(); }
    // InCinematic takes a component index, so this needs the cinematic component from SetUp to be
    // present.
    bool inCinematic() { return system_->InCinematic(static_cast<unsigned>(system_->FirstComponent())); }
    // Rounds to the nearest whole frame, as plain truncation could lose one when the division
    // falls just short. At 60 frames a second, 0.8 s gives 48 frames.
    void run(float seconds) { frames(static_cast<int>(std::lround(seconds / DT))); }

    // "MoveCamera"(easing, duration, x, y, z, rx, ry, zoom).
    SQInteger moveCamera(Testing::NativeMachine& vm, const char* easing, float duration, const Vector3& to, float rx,
                         float ry, float z) {
        // Arguments are pushed in the order the native reads them; the last float, z, is the zoom
        // and not a coordinate.
        return CallNative(vm, "MoveCamera", [&](HSQUIRRELVM v) {
            sq_pushstring(v, easing, -1);
            sq_pushfloat(v, duration);
            for (float f : {to.x, to.y, to.z, rx, ry, z}) {
                sq_pushfloat(v, f);
            }
        });
    }

    EntityHandle rig_;
    CinematicSystem* system_ = nullptr;
};

// The bars start off screen; each show restarts the slide from there, reaching the screen's
// edges after 0.75 s; the heads-up bar fades the other way and the pause screen is locked.
TEST_F(CinematicSystemTest, BordersSlideInFromOffScreenEachTimeTheyAreShown) {
    EXPECT_FLOAT_EQ(bottomY(), -1.0f - BAR);
    EXPECT_FLOAT_EQ(topY(), 1.0f + BAR);
    Testing::NativeMachine vm(world_.get());
    // The second round begins with the bars already at rest on screen, which is what proves that a
    // show restarts the slide.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        EXPECT_EQ(CallNative(vm, "CinematicShowBorders", [](HSQUIRRELVM v) { sq_pushbool(v, SQTrue); }), 0);
        frames(1);
        // The bar may have covered at most 0.001 of its 0.2 of travel. Had the second round gone
        // on from the resting place, it would stand at -0.9 and fail here.
        EXPECT_LT(bottomY(), -1.0f - BAR * 0.99f);
        frames(21);   // 22 of the slide's 45 frames
        // The slide runs from -1.1 to -0.9, so its middle is -1.0; the tolerance allows for 22
        // frames being half a frame short of half.
        EXPECT_NEAR(bottomY(), -1.0f, 0.01f);
        EXPECT_NEAR(topY(), 1.0f, 0.01f);
        // 22 + 24 = 46 frames, one more than the slide needs, so the bars must also stop at their
        // end.
        frames(24);
        EXPECT_FLOAT_EQ(bottomY(), BAR - 1.0f);
        EXPECT_FLOAT_EQ(topY(), 1.0f - BAR);
        EXPECT_FALSE(hudShown());
        EXPECT_TRUE(inCinematic());
        EXPECT_FALSE(pauseAllowed());
    }
    // Without exactly one argument nothing happens.
    EXPECT_EQ(CallNative(vm, "CinematicShowBorders"), 0);
    // Both arguments are false, so the bars would slide out if the extra one were merely ignored.
    EXPECT_EQ(CallNative(vm, "CinematicShowBorders", [](HSQUIRRELVM v) { sq_pushbool(v, SQFalse); sq_pushbool(v, SQFalse); }), 0);
    // Longer than the 0.75 s slide: one started by mistake would have finished and would show.
    run(0.8f);
    EXPECT_FLOAT_EQ(bottomY(), BAR - 1.0f);
    CallNative(vm, "CinematicShowBorders", [](HSQUIRRELVM v) { sq_pushbool(v, SQFalse); });
    run(0.8f);
    EXPECT_FLOAT_EQ(bottomY(), -1.0f - BAR);
    EXPECT_TRUE(hudShown());
    EXPECT_TRUE(pauseAllowed());
}

// An eased move is half-way at half its time and ends exactly on its target; a name not in
// the table (case counts) moves nothing; a move with no usable duration lands at its first
// update, also in a frame of no time.
TEST_F(CinematicSystemTest, MovesEaseThePivotRotationAndZoomOntoTheirTargets) {
    Testing::NativeMachine vm(world_.get());
    const Vector3 to{9, 2, 1};
    const Vector3 startRotation = pivotRotation();
    // From here the pivot goes from (5, 0, 5) to (9, 2, 1), so half-way is (7, 1, 3).
    EXPECT_EQ(moveCamera(vm, "EASE_SQ_IN_OUT", 2.0f, to, -60, 20, 8), 1);
    run(1.0f);
    EXPECT_VEC3(pivotPosition(), (PIVOT_START + to) * 0.5f);
    // Half-way from -30 to -60 is -45, and from 10 to 20 is 15; the roll keeps its starting value.
    EXPECT_VEC3(pivotRotation(), Vector3((-30 - 60) * 0.5f, (10 + 20) * 0.5f, startRotation.z));
    EXPECT_NEAR(zoom(), 9.0f, 1e-4f);
    run(1.0f);
    EXPECT_VEC3(pivotPosition(), to);
    EXPECT_VEC3(pivotRotation(), Vector3(-60, 20, 5));
    EXPECT_FLOAT_EQ(zoom(), 8.0f);

    // Wrong case, no name at all, and the mere beginning of a real name: the lookup must match the
    // whole string.
    for (const char* unknown : {"linear", "", "EASE_SQ"}) {
        SCOPED_TRACE(unknown);
        moveCamera(vm, unknown, 0.5f, {0, 0, 0}, 0, 0, 1);
        run(0.6f);
        EXPECT_VEC3(pivotPosition(), to);
    }
    const float badDurations[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity()};
    for (const float duration : badDurations) {
        SCOPED_TRACE(duration);
        moveCamera(vm, "EASE_CUB_OUT", duration, {3, 3, 3}, -10, -10, 3);
        // No time passes in this frame, so the move can only pass by landing at its first update.
        frame(0.0f);
        EXPECT_VEC3(pivotPosition(), Vector3(3, 3, 3));
        EXPECT_FLOAT_EQ(zoom(), 3.0f);
        // Puts the camera back on the old target, so that each duration has to move it again and
        // cannot pass on the result of the one before.
        moveCamera(vm, "LINEAR", 0.0f, to, -60, 20, 8);
        frame(0.0f);
    }
}

// "MoveToPlayer" ends where she walked to, in her view; a "MoveCamera" lets her go, and an
// unknown entity sends the camera to the origin.
TEST_F(CinematicSystemTest, MovesToThePlayerFollowHerUntilAnotherMove) {
    Testing::NativeMachine vm(world_.get());
    // Given a value first, so that the check below can tell that the native cleared it.
    layla().Record().cameraVelocity = Vector3(1, 2, 3);
    EXPECT_EQ(CallNative(vm, "MoveToPlayer", [](HSQUIRRELVM v) {
                  sq_pushstring(v, "LINEAR", -1);
                  sq_pushinteger(v, 1);
              }),
              1);
    EXPECT_VEC3(layla().Record().cameraVelocity, Vector3(0, 0, 0));
    TransformHandle her = handleOf<TransformHandle>(player_);
    // She walks 0.05 a frame while the move runs, from x = 2 to 4.95 over 60 frames.
    for (int n = 0; n < 60; ++n) {
        her.Position(Vector3(2 + n * 0.05f, 0, 2));
        frame(DT);
    }
    // The tolerance is a little over one step of 0.05, so the camera may trail her by a frame. A
    // target fixed when the move began would leave it near x = 2.
    EXPECT_NEAR(pivotPosition().x, 2 + 59 * 0.05f, 0.06f);
    EXPECT_VEC3(pivotRotation(), Vector3(-43, -45, 5));
    EXPECT_FLOAT_EQ(zoom(), 4.6f);

    moveCamera(vm, "LINEAR", 0.0f, {1, 1, 1}, 0, 0, 2);
    // She jumps far off after the new move; a camera still following her would leave (1, 1, 1)
    // during these frames.
    her.Position(Vector3(12, 0, 12));
    run(0.2f);
    EXPECT_VEC3(pivotPosition(), Vector3(1, 1, 1));

    // The native still returns 1 for an entity that does not exist; the effect shows only in the
    // frame that follows.
    EXPECT_EQ(CallNative(vm, "MoveCameraToEntity", [](HSQUIRRELVM v) {
                  sq_pushstring(v, "LINEAR", -1);
                  sq_pushfloat(v, 0.0f);
                  sq_pushinteger(v, 9999);
                  sq_pushfloat(v, 0);
                  sq_pushfloat(v, 0);
                  sq_pushfloat(v, 5);
              }),
              1);
    frame(DT);
    EXPECT_VEC3(pivotPosition(), Vector3(0, 0, 0));
}

// StartCine unhooks the camera and sets the three freezes, and EndCine must undo them all. Each
// effect is checked right after the call, with no frame between.
TEST_F(CinematicSystemTest, ACutSceneFreezesThePlayerHidesTheBarAndLocksPause) {
    Testing::NativeMachine vm(world_.get());
    EXPECT_EQ(CallNative(vm, "StartCine"), 1);
    PlayerRecord& r = layla().Record();
    EXPECT_EQ(r.cameraHooked, 0);
    EXPECT_EQ(r.movementFrozen, 1);
    EXPECT_EQ(r.attacksFrozen, 1);
    EXPECT_EQ(r.gesturesFrozen, 1);
    EXPECT_TRUE(inCinematic());
    EXPECT_FALSE(hudShown());
    EXPECT_FALSE(pauseAllowed());
    EXPECT_EQ(CallNative(vm, "EndCine"), 1);
    EXPECT_EQ(r.cameraHooked, 1);
    // The fields are unsigned, so the sum is zero only if all three are.
    EXPECT_EQ(r.movementFrozen + r.attacksFrozen + r.gesturesFrozen, 0);
    EXPECT_FALSE(inCinematic());
    EXPECT_TRUE(hudShown());
    EXPECT_TRUE(pauseAllowed());
}

// The player natives take exactly one argument, and anything but a bool counts as false.
TEST_F(CinematicSystemTest, PlayerNativesSetTheirFlagFromExactlyOneArgument) {
    Testing::NativeMachine vm(world_.get());
    PlayerRecord& r = layla().Record();
    // One native and the byte of the player's record it writes; field points into that record, so
    // the player must outlive the table.
    struct Flag {
        const char* native;
        uint8_t* field;
        uint8_t on;
    };
    const Flag flags[] = {{"CinematicHookCamera", &r.cameraHooked, 1},
                          {"CinematicFreezePlayer", &r.movementFrozen, 1},
                          {"CinematicFreezeGestures", &r.gesturesFrozen, 1},
                          {"CinematicFreezeAttacks", &r.attacksFrozen, 1}};
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.native);
        *f.field = 0;
        EXPECT_EQ(CallNative(vm, f.native), 0);
        EXPECT_EQ(*f.field, 0);
        CallNative(vm, f.native, [](HSQUIRRELVM v) { sq_pushbool(v, SQTrue); });
        EXPECT_EQ(*f.field, f.on);
        // The flag is 1 from the call before, so an integer 1 read as false has to write 0, not
        // just leave the flag alone.
        CallNative(vm, f.native, [](HSQUIRRELVM v) { sq_pushinteger(v, 1); });
        EXPECT_EQ(*f.field, 0);
    }
    CallNative(vm, "CinematicFreezePlayer", [](HSQUIRRELVM v) { sq_pushbool(v, SQTrue); });
    // The loop left this at 0, so freezing the player has frozen her attacks too.
    EXPECT_EQ(r.attacksFrozen, 1);
    CallNative(vm, "CinematicShowHUD", [](HSQUIRRELVM v) { sq_pushbool(v, SQFalse); });
    EXPECT_FALSE(hudShown());
}

// Return values stay the same without the system, so scripts carry on; only the effects on the
// player are missing.
TEST_F(CinematicSystemTest, NativesDoNothingInAWorldWithoutTheSystem) {
    resetWorld();
    makePlayer({0, 0, 0});
    // Made after the reset, since the machine is handed the world's pointer.
    Testing::NativeMachine vm(world_.get());
    EXPECT_EQ(CallNative(vm, "StartCine"), 1);
    EXPECT_EQ(layla().Record().movementFrozen, 0);
    CallNative(vm, "CinematicFreezePlayer", [](HSQUIRRELVM v) { sq_pushbool(v, SQTrue); });
    EXPECT_EQ(layla().Record().movementFrozen, 0);
    EXPECT_EQ(moveCamera(vm, "LINEAR", 1, {1, 1, 1}, 0, 0, 1), 1);
}

}  // namespace
}  // namespace Quillmoor
