// The player's natives called by scripts on our own machine, against a world built in code.
#include <gtest/gtest.h>

#include <string>

#include "game/app/ScriptNatives.h"
#include "game/player/GestureManager.h"
#include "script/squirrel.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

// Runs short Squirrel scripts in a real virtual machine and checks what they did to the player.
// SetUp builds a player and a second entity, binds the natives and leaves the world's address in
// the root table. A test passes source text to run, then reads either the root slot through result
// or the player's own record. Calls that only ask for a state change need frames before the check.
class LaylaNativesTest : public LaylaFixture {
protected:
    void SetUp() override {
        LaylaFixture::SetUp();
        makePlayer({0, 0, 0});
        target_ = make("Target", {transformAt({10, 0, 0})});
        frames(2);
        vm_ = sq_open(512);
        ScriptNatives::Bind(vm_);
        // Stack order matters here: with key and pointer pushed above it, the root table sits at
        // -3. sq_newslot consumes those two, and the last pop removes the table.
        sq_pushroottable(vm_);
        sq_pushstring(vm_, "worldPtr_", -1);
        sq_pushuserpointer(vm_, world_.get());
        sq_newslot(vm_, -3, SQFalse);
        sq_pop(vm_, 1);
    }
    void TearDown() override {
        // The root table holds a raw pointer to world_, so the machine closes before the base
        // fixture is torn down.
        sq_close(vm_);
        LaylaFixture::TearDown();
    }

    // Runs the script as the body of a function called with the root table as `this`.
    void run(const std::string& source) {
        // A failed assertion leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(vm_, source.c_str(), -1, "test", SQTrue))) << source;
        sq_pushroottable(vm_);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm_, 1, SQFalse, SQTrue))) << source;
        // sq_call takes the argument off the stack but leaves the compiled function, which this
        // pop removes.
        sq_pop(vm_, 1);
    }
    // The integer in the root slot "result", or -100 when it holds none.
    SQInteger result() {
        SQInteger value = -100;
        sq_pushroottable(vm_);
        sq_pushstring(vm_, "result", -1);
        // A failed sq_get pushes no value, so the inner pop belongs to the success path alone.
        if (SQ_SUCCEEDED(sq_get(vm_, -2))) {
            if (sq_gettype(vm_, -1) == OT_INTEGER) {
                sq_getinteger(vm_, -1, &value);
            }
            sq_pop(vm_, 1);
        }
        sq_pop(vm_, 1);
        return value;
    }
    std::string id(const Talvek::EntityHandle& entity) const { return std::to_string(entity.Handle()); }

    HSQUIRRELVM vm_ = nullptr;
    Talvek::EntityHandle target_;
};

TEST_F(LaylaNativesTest, SpellsUnlockAndLockByTheirExactNames) {
    run("SetSpellBitMask(0)");
    EXPECT_EQ(layla().SpellBitmask(), 0u);
    run("UnlockSpell(\"Slash\"); UnlockSpell(\"Lightning\")");
    // Slash contributes 2 and Lightning 8, hence 10 here and 8 once Slash is locked.
    EXPECT_EQ(layla().SpellBitmask(), 10u);
    run("LockSpell(\"Slash\"); UnlockSpell(\"slash\"); UnlockSpell(\"Slash\", 1); UnlockSpell(3)");
    EXPECT_EQ(layla().SpellBitmask(), 8u) << "lower case, extra arguments and numbers change nothing";
    EXPECT_EQ(GestureManager::Instance().Recognizer().enabledKinds, 8u);
}

TEST_F(LaylaNativesTest, StateIsReadOnlyForAPlayerAndScriptedAnimationEntersAtOnce) {
    run("SetLaylaAnimState(0, 4); result <- LaylaGetState(" + id(player_) + ")");
    EXPECT_EQ(result(), PlayerState::ScriptedAnimation);
    // The slot held an integer from the call before, so -100 proves it was overwritten.
    run("result <- LaylaGetState(" + id(target_) + ")");
    EXPECT_EQ(result(), -100) << "no player component: no result";
    run("result <- LaylaGetState(123456)");
    EXPECT_EQ(result(), -100);

    // Ending the freeze lets her return to idle before the cinematic hold is tried.
    layla().Record().movementFrozen = 0;
    frames(2);
    run("SetLaylaCine(true)");
    frames(1);
    EXPECT_EQ(state(), PlayerState::CinematicHold);
    frames(1);
    EXPECT_EQ(state(), PlayerState::Idle) << "one frame without a freeze";
}

TEST_F(LaylaNativesTest, MoveTeleportAndYawTakeLiveEntitiesOnly) {
    run("MoveLayla(" + id(target_) + ", false)");
    EXPECT_EQ(state(), PlayerState::ScriptedMove);
    frames(121);
    EXPECT_NEAR(position().x, 10.0f, 1e-3f) << "ten units at half of MoveSpeed in two seconds";

    run("TeleportLayla(99999); TeleportLayla(-1); TeleportLayla(" + id(target_) + ", 1)");
    frames(3);
    EXPECT_NE(state(), PlayerState::Teleport);
    EXPECT_NEAR(position().x, 10.0f, 1e-3f);

    run("SetLaylaYaw(90.0); SetStaffBool(256)");
    EXPECT_FLOAT_EQ(layla().Record().yaw, 90.0f);
    EXPECT_FALSE(layla().HasStaff()) << "the low byte of 256 is 0";
    // Extra arguments do not stop this native, unlike UnlockSpell above.
    run("LaylaEnd(1, 2, 3)");
    frames(1);
    EXPECT_EQ(state(), PlayerState::Finale);
}

}  // namespace
}  // namespace Quillmoor::Testing
