#include <gtest/gtest.h>

#include "engine/graphics/render/CameraSystem.h"
#include "game/ui/UIOverlayInteractIconSystem.h"
#include "tests/game/ui/UIFixture.h"
#include "tests/game/ui/UINatives.h"

namespace Quillmoor {
namespace {

using Talvek::TransformHandle;
using Talvek::Vector3;
using Testing::CallNative;
using Testing::Record;

const Vector3 SWITCH{0, 0, 10};   // straight ahead of the camera at the origin

class UIOverlayInteractIconTest : public Testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        make("MainCamera", {transformAt({0, 0, 0}), Record(Talvek::ComponentTypeId::Camera).Set("IsMainCamera", uint32_t{1})});
        make("Switch", {transformAt(SWITCH)});
        player_ = make("Player", {transformAt(SWITCH + Vector3(4.9f, 0, 0))});
        icon_ = picture("SwitchIcon", {0, 0, 1}, {0.1f, 0.1f}, {Record(UIOverlayInteractIconSystem::Id).Set("TargetName", Talvek::FixedString("Switch"))});
    }
    void place(const char* name, const Vector3& p) { handleOf<TransformHandle>(entityNamed(name)).Position(p); }
    Talvek::EntityHandle entityNamed(const char* name) {
        Talvek::EntityHandle e;
        world_->EntityByName(e, name);
        return e;
    }
    float opacity() { return spriteOf("SwitchIcon").Opacity(); }

    Talvek::EntityHandle player_, icon_;
};

// Within range and in view it fades in over the switch; at 5.1 units it fades out.
TEST_F(UIOverlayInteractIconTest, AnIconShowsNearItsObjectAndFadesOutOfRange) {
    run(0.5f + DT);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    const Vector3 at = resizeOf("SwitchIcon").Position();
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(at.z, 1.0f);
    place("Player", SWITCH + Vector3(5.1f, 0, 0));
    run(0.25f);
    EXPECT_NEAR(opacity(), 0.5f, 0.04f);
    run(0.3f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

// Behind the camera or past a side plane it is hidden, however near.
TEST_F(UIOverlayInteractIconTest, AnObjectOutOfViewHidesItsIcon) {
    for (const Vector3& p : {Vector3(0, 0, -3), Vector3(30, 0, 10), Vector3(0, -30, 10)}) {
        SCOPED_TRACE(p.x + p.y + p.z);
        place("Switch", p);
        place("Player", p + Vector3(1, 0, 0));
        run(0.6f);
        EXPECT_FLOAT_EQ(opacity(), 0.0f);
    }
}

// Without a main camera nothing is in view: a shown icon fades out, however near.
TEST_F(UIOverlayInteractIconTest, WithoutAMainCameraTheIconCountsAsOutOfView) {
    run(0.5f + DT);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    Talvek::EntityHandle camera = entityNamed("MainCamera");
    world_->DestroyEntity(camera);
    world_->ProcessQueues();   // the handshake's work
    ASSERT_FALSE(Talvek::CameraSystem::MainCamera().Exists());
    place("Switch", {0, 0, 0.5f});   // inside the unit box no camera's matrices would make
    place("Player", {0.5f, 0, 0.5f});
    run(0.5f + DT);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

// Switched off half-way through its fade-in it fades out from there, in half the time.
TEST_F(UIOverlayInteractIconTest, DisablingMidFadeReversesFromTheOpacityReached) {
    run(0.5f + DT);
    place("Player", SWITCH + Vector3(6, 0, 0));
    run(0.5f + DT);   // out
    place("Player", SWITCH + Vector3(1, 0, 0));
    run(0.25f);
    const float reached = opacity();
    EXPECT_NEAR(reached, 0.5f, 0.04f);
    Testing::NativeMachine vm(world_.get());
    EXPECT_EQ(CallNative(vm, "EnableIconInteraction", [&](HSQUIRRELVM v) {
                  sq_pushinteger(v, icon_.Handle());
                  sq_pushbool(v, SQFalse);
              }),
              0);
    run(0.25f + DT);
    EXPECT_NEAR(opacity(), 0.0f, 0.04f);
    EXPECT_EQ(CallNative(vm, "EnableIconInteraction", [&](HSQUIRRELVM v) {
                  sq_pushinteger(v, player_.Handle());
                  sq_pushbool(v, SQTrue);
              }),
              1);   // no icon there: the last argument comes back
}

TEST_F(UIOverlayInteractIconTest, AnIconWithoutItsTargetNeverShows) {
    picture("LostIcon", {0, 0, 1}, {0.1f, 0.1f}, {Record(UIOverlayInteractIconSystem::Id).Set("TargetName", Talvek::FixedString("Nothing"))}, {1, 1, 1}, 0);
    run(1.0f);
    EXPECT_FLOAT_EQ(spriteOf("LostIcon").Opacity(), 0.0f);
}

}  // namespace
}  // namespace Quillmoor
