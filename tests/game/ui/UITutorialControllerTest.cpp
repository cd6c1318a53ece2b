/*
 * Checks tutorial prompts by calling their script natives and reading the prompt picture's opacity
 * and place after some frames. The fixture makes the picture hidden, a player and the controller;
 * show() then passes a fade time, a radius and the picture's name. From there the player's
 * distance, a clear or the lack of a fade time decides how the prompt goes. The natives need a
 * machine bound to the fixture's world, so each test makes its own.
 */
#include <gtest/gtest.h>

#include "game/ui/UITutorialControllerSystem.h"
#include "tests/game/ui/UIFixture.h"
#include "tests/game/ui/UINatives.h"

namespace Quillmoor {
namespace {

using Talvek::TransformHandle;
using Talvek::Vector3;
using Testing::CallNative;

class UITutorialControllerTest : public Testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // Made with opacity 0 and at y 0.3, away from the place where a prompt is shown.
        picture("UITutorialJumpWarning", {0.1f, 0.3f, 0.2f}, {0.8f, 0.1f}, {}, {1, 1, 1}, 0);
        // She stands away from the origin, so a distance wrongly measured from there would fail
        // the tests.
        player_ = make("Player", {transformAt({4, 0, 4})});
        make("Tutorial", {Testing::Record(UITutorialControllerSystem::Id)});
        frame(DT);
    }
    SQInteger show(Testing::NativeMachine& vm, float fade, float radius) {
        return CallNative(vm, "ShowMessage", [&](HSQUIRRELVM v) {
            sq_pushfloat(v, fade);
            sq_pushfloat(v, radius);
            sq_pushstring(v, "UITutorialJumpWarning", -1);
        });
    }
    void walkTo(const Vector3& p) { handleOf<TransformHandle>(player_).Position(p); }
    float opacity() { return spriteOf("UITutorialJumpWarning").Opacity(); }

    Talvek::EntityHandle player_;
};

// Shown at the bottom while she stays; 5 units away it closes for good.
TEST_F(UITutorialControllerTest, APromptShowsWhileThePlayerStaysAndNeverReopens) {
    Testing::NativeMachine vm(world_.get());
    EXPECT_EQ(show(vm, 1, 5), 1);
    run(1.0f + DT);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    // Only y is changed, from 0.3 to the bottom of the screen; x and z stay as made.
    EXPECT_VEC3(resizeOf("UITutorialJumpWarning").Position(), Vector3(0.1f, -0.625f, 0.2f));
    walkTo({4 + 4.9f, 0, 4});
    run(0.5f);
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    // Exactly 5 units from where the prompt was shown: the radius itself already counts as
    // outside.
    walkTo({4, 0, 9});
    run(0.5f);
    EXPECT_NEAR(opacity(), 0.5f, 0.03f);
    // Back at distance 0 in the middle of the fade-out, which must still run to its end.
    walkTo({4, 0, 4});
    run(1.0f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

TEST_F(UITutorialControllerTest, AClearDuringTheFadeInReversesIt) {
    Testing::NativeMachine vm(world_.get());
    show(vm, 1, 5);
    run(0.6f);
    EXPECT_EQ(CallNative(vm, "ClearMessage"), 1);
    run(0.3f);
    // The fade-in had reached 0.6 and 0.3 s of a one-second fade take 0.3 off. A fade-out starting
    // from full opacity would stand at 0.7.
    EXPECT_NEAR(opacity(), 0.3f, 0.03f);
    run(0.4f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

// A fade time of 0 or less shows the prompt in place at once, even in a frame of no time, and
// a clear takes it away at once.
TEST_F(UITutorialControllerTest, WithoutAFadeTimeAPromptShowsAndGoesAtOnce) {
    Testing::NativeMachine vm(world_.get());
    // The second round shows the same picture again, so a cleared prompt can be reopened by a new
    // call.
    for (const float fade : {0.0f, -1.0f}) {
        SCOPED_TRACE(fade);
        show(vm, fade, 5);
        frame(0.0f);
        EXPECT_FLOAT_EQ(opacity(), 1.0f);
        EXPECT_VEC3(resizeOf("UITutorialJumpWarning").Position(), Vector3(0.1f, -0.625f, 0.2f));
        CallNative(vm, "ClearMessage");
        frame(DT);
        EXPECT_FLOAT_EQ(opacity(), 0.0f);
    }
}

TEST_F(UITutorialControllerTest, NoRadiusOrNoPlayerShowsNothing) {
    Testing::NativeMachine vm(world_.get());
    // At radius 0 even a player who has not moved is not within it.
    show(vm, 1, 0);
    run(1.5f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
    world_->DestroyEntity(player_);
    // The destruction is queued; until this runs the player would still be found.
    world_->ProcessQueues();
    EXPECT_EQ(show(vm, 1, 5), 1);
    run(1.5f);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
}

}  // namespace
}  // namespace Quillmoor
