/*
 * Drives a pillar through its states by handing spell events to its hit listeners and stepping
 * frames. Roots open a time window, a slash aimed from the pillar to its far end starts the fall,
 * and the fall ends in a crash and a return to standing with the new tilt kept. Slashes are given
 * in screen points, so the main camera's matrices are set just before each one to make the ground
 * positions predictable. The tests also follow the side effects: the trigger list's signal, the
 * camera shake and the answer scripts get.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/render/CameraSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/SpellEvents.h"
#include "game/level/PillarBridgeSystem.h"
#include "game/triggers/TriggerListSystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "tests/game/level/SignalRecorder.h"
#include "tests/game/physics/EntityFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Matrix;
using Talvek::Vector2;
using Talvek::Vector3;
using Testing::Record;
using Testing::SignalRecorder;

// A tenth of a second is not exact in binary, so sums of frames drift slightly; the checks on
// remaining time therefore use a tolerance.
constexpr float DT = 0.1f;

class PillarBridgeSystemTest : public Testing::EntityFixture {
protected:
    // The entities are made after the reset, which would otherwise discard them. "Eye" is the main
    // camera that slashes are projected through, "Echo" receives the pillar's trigger, and the
    // shake sits on an entity of its own.
    void SetUp() override {
        EntityFixture::SetUp();
        resetWorld();
        make("Eye", {transformAt({0, 10, 0}), Record(Talvek::CameraSystem::Id).Set("IsMainCamera", uint32_t(1))});
        make("Echo", {Record(ComponentTypeId::Test)});
        camera_ = make("Camera", {transformAt({0, 0, 0}), Record(CameraShakeSystem::Id)});
    }
    CameraShakeHandle shake() const { return handleOf<CameraShakeHandle>(camera_); }
    // The main camera 10 above the origin looking straight down (screen y along +z), a square
    // 90-degree view: a screen point (x, y) meets the ground at (10x, 0, 10y). Set again before
    // each slash, since the camera's own update rebuilds its matrices every frame.
    static void aim() {
        Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
        ASSERT_TRUE(camera.Exists());
        // The matrix places the camera in the world, with its forward axis along -y and its up
        // axis along +z; the view is the inverse of that.
        camera.View(Matrix(1, 0, 0, 0, 0, 0, -1, 10, 0, 1, 0, 0, 0, 0, 0, 1).Inversed());
        // At 90 degrees the half width equals the distance, 10 at the ground, so the screen point
        // (0.4, 0) lands on (4, 0, 0), the pillar's far end.
        camera.Projection(Matrix::PerspectiveFOV(Talvek::Degree(90.0f), 1.0f, 1.0f, 100.0f));
    }
    // A pillar of radius 1 at the origin, rooted for 3 s, falling towards (4, 0, 0).
    EntityHandle pillar(float duration = 3.0f) {
        return make("Pillar", {transformAt({0, 0, 0}),
                               Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString("SWITCH")).Set("Radius", 1.0f)
                                   .Set("YCenter", 0.0f),
                               Record(PillarBridgeSystem::Id).Set("EntangleDuration", duration)
                                   .Set("TargetPos", Vector3(4, 0, 0)).Set("TargetRotation", Vector3(0, 0, 90)),
                               Record(TriggerListSystem::Id).SetStrings("Targets_Name", {"Echo"}).SetStrings("Targets_Component", {"Test"})});
    }
    // A spell as the combat system hands it to the pillar's hit listeners.
    static void deliver(const EntityHandle& e, CombatEventBase& event) { handleOf<CombatHandle>(e).HitListeners().Invoke(&event); }
    static void entangle(const EntityHandle& e) {
        EntangleSpellEvent spell;
        deliver(e, spell);
    }
    // Only the first and last points are filled in. They are screen positions, which is why the
    // camera is aimed before the event is delivered.
    static void slash(const EntityHandle& e, const Vector2& from, const Vector2& to) {
        aim();
        SlashSpellEvent spell;
        spell.firstPoint = from;
        spell.lastPoint = to;
        deliver(e, spell);
    }
    uint32_t state(const EntityHandle& e) const {
        return static_cast<const PillarBridgeSystem*>(world_->SystemByType(PillarBridgeSystem::Id))
            ->StateOf(*e.ComponentHandle(PillarBridgeSystem::Id));
    }
    static float tilt(const EntityHandle& e) { return handleOf<Talvek::TransformHandle>(e).Rotation().z; }
    // Rounds to the nearest frame count, since a quotient a hair below a whole number would lose a
    // frame if cut off: 1.4 s is 14 frames.
    void run(float seconds) {
        for (int f = 0, n = static_cast<int>(std::lround(seconds / DT)); f < n; ++f) {
            frame(DT);
        }
    }
    // Constructed with the fixture, hence before SetUp makes "Echo".
    SignalRecorder recorder_;
    EntityHandle camera_;   // the one the fall shakes
};

TEST_F(PillarBridgeSystemTest, EntangledThenSlashedTowardsTheFarEndItFalls) {
    const EntityHandle p = pillar();
    frame(DT);
    Testing::NativeMachine vm(world_.get());
    // Asks the way a script would. The native runs inside the push callback so its integer can be
    // read from the stack, and the pop leaves just the id for the run that Call makes itself.
    const auto askState = [&]() {
        SQInteger answer = -1;
        EXPECT_EQ(vm.Call(&PillarBridgeSystem::IsEntangledNative, [&](HSQUIRRELVM v) {
            sq_pushinteger(v, p.Handle());
            EXPECT_EQ(PillarBridgeSystem::IsEntangledNative(v), 1);
            sq_getinteger(v, -1, &answer);
            sq_pop(v, 1);
        }), 1);
        return answer;
    };
    slash(p, {0, 0}, {0.4f, 0});   // no roots yet: nothing
    EXPECT_EQ(state(p), PillarBridgeSystem::Standing);
    entangle(p);
    EXPECT_EQ(askState(), PillarBridgeSystem::Entangled);
    // Two of the three rooted seconds pass, so the slash still falls inside the window.
    run(2.0f);
    slash(p, {0, 0}, {0.4f, 0});
    // The trigger fires with the slash itself, before another frame has run.
    EXPECT_EQ(SignalRecorder::count("Echo"), 1);
    EXPECT_EQ(askState(), PillarBridgeSystem::Falling);
    frame(DT);
    EXPECT_FLOAT_EQ(shake().Magnitude(), 0.01f) << "a light shake for the whole fall";
    EXPECT_NEAR(shake().Remaining(), 3.0f - DT, 1e-4f);
    run(1.4f);
    // 15 frames make half of the 3 s fall. Cubic-out of 0.5 is 0.875 and of that about 0.998,
    // which leaves 0.002 of 90 degrees, or roughly 0.18.
    EXPECT_GT(tilt(p), 0.0f);
    EXPECT_LT(tilt(p), 1.0f);   // slow at first: 1 − cubic-out(cubic-out(½)) of the way
    run(1.6f);   // a frame more: the float sum of the frames ends a hair short of 3 s
    EXPECT_FLOAT_EQ(tilt(p), 90.0f);
    EXPECT_EQ(state(p), PillarBridgeSystem::Fallen);
    EXPECT_FLOAT_EQ(shake().Magnitude(), 0.055f) << "and a harder one at the crash";
    EXPECT_NEAR(shake().Remaining(), 0.75f - DT, 1e-4f);
    frame(DT);
    // Fallen lasts a single frame; afterwards the state is Standing again while the tilt stays.
    EXPECT_EQ(state(p), PillarBridgeSystem::Standing);
    EXPECT_FLOAT_EQ(tilt(p), 90.0f);
    EXPECT_EQ(vm.Call(&PillarBridgeSystem::IsEntangledNative, [&](HSQUIRRELVM v) { sq_pushinteger(v, 0); }), 0)
        << "the camera has no pillar";
}

// The slash must start within √3 × radius of the pillar and end as near the far end.
TEST_F(PillarBridgeSystemTest, TheAimingTestAndTheEntangleWindow) {
    // With radius 1 the limit is about 1.732 and a screen unit is 10 on the ground. An end at 0.57
    // lies at 5.7, which is 1.70 past the far end at 4; a start at 0.176 is 1.76 away from the
    // pillar.
    const struct {
        const char* name;
        Vector2 from, to;
        float after;   // seconds rooted before the slash
        bool falls;
    } cases[] = {
        {"end inside", {0, 0}, {0.57f, 0}, 1.0f, true},         // 1.70 from the far end
        {"end outside", {0, 0}, {0.576f, 0}, 1.0f, false},      // 1.76
        {"start outside", {0, 0.176f}, {0.4f, 0}, 1.0f, false},
        {"window closed", {0, 0}, {0.4f, 0}, 3.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EntityHandle p = pillar();
        frame(DT);
        entangle(p);
        run(c.after);
        slash(p, c.from, c.to);
        EXPECT_EQ(state(p) == PillarBridgeSystem::Falling, c.falls);
        // The closed window is left out, because there the roots have already run out and the
        // pillar is no longer entangled.
        if (!c.falls && c.after < 3.0f) {
            EXPECT_EQ(state(p), PillarBridgeSystem::Entangled) << "an aimless slash keeps it rooted";
        }
        // Each row makes its own pillar at the same spot, so this one is removed first. The handle
        // is copied because p is const.
        EntityHandle gone = p;
        world_->DestroyEntity(gone);
        world_->ProcessQueues();
    }
}

TEST_F(PillarBridgeSystemTest, AnotherHitStopsTheFallAndNoDurationFallsAtOnce) {
    const EntityHandle p = pillar();
    frame(DT);
    entangle(p);
    slash(p, {0, 0}, {0.4f, 0});
    run(2.5f);
    // Any tilt reached by now, 2.5 s into a 3 s fall, must be kept: the blow ends the fall without
    // finishing it or setting the pillar upright.
    CircularAttackEvent blow;
    deliver(p, blow);
    const float stopped = tilt(p);
    run(1.0f);
    EXPECT_EQ(state(p), PillarBridgeSystem::Standing);
    EXPECT_FLOAT_EQ(tilt(p), stopped);
    EXPECT_GT(stopped, 0.0f);
    EXPECT_LT(stopped, 90.0f);

    // No "EntangleDuration" is given, so the roots and the fall both take no time.
    const EntityHandle quick = make("Quick", {transformAt({0, 0, 0}),
                                              Record(CombatSystem::Id).Set("Radius", 1.0f).Set("YCenter", 0.0f),
                                              Record(PillarBridgeSystem::Id).Set("TargetPos", Vector3(4, 0, 0))
                                                  .Set("TargetRotation", Vector3(0, 0, 90))});
    frame(DT);
    entangle(quick);
    slash(quick, {0, 0}, {0.4f, 0});   // rooted for no time: still rooted until the update
    // A frame of no time on a fall of no length is the 0 / 0 case for a progress ratio; the pillar
    // must still land on exactly 90 degrees.
    frame(0.0f);
    EXPECT_FLOAT_EQ(tilt(quick), 90.0f);
    EXPECT_FALSE(std::isnan(tilt(quick)));
}

}  // namespace
}  // namespace Quillmoor
