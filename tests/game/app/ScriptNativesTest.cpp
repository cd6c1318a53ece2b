// The script natives called as scripts call them: from a machine holding every native, whose
// root table names a small world built in code and an executing entity.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/audio/JukeboxSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/app/ScriptNatives.h"
#include "game/app/StateGame.h"
#include "game/framework/TileMap.h"
#include "game/level/DiscSwitchSystem.h"
#include "game/level/MovingPlatformSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "script/sqstdmath.h"
#include "tests/game/framework/ScriptWorldFixture.h"

namespace Quillmoor {
namespace {

using Talvek::ComponentTypeId::Model;
using Talvek::ComponentTypeId::Transform;
using Talvek::EntityHandle;
using Talvek::Vector3;

// Compares exactly, without a tolerance. The values expected in these tests, such as -9 and 2.5,
// have exact float forms, so a result that is off by rounding fails.
bool same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Gives a test its own script machine next to the world of the base fixture. A test builds
// entities, calls runAs to name the world and the executing entity in the machine's root table,
// then passes expressions to eval and looks at both the returned text and the change in the world.
class ScriptNativesTest : public Test::ScriptWorldFixture {
protected:
    void SetUp() override {
        ScriptWorldFixture::SetUp();
        vm_ = sq_open(512);
        // The math library registers into the table on top of the stack, so the root table has to
        // be pushed first. It is left there, which is why eval restores the stack height it found
        // and not zero.
        sq_pushroottable(vm_);
        ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_mathlib(vm_)));
        ScriptNatives::Bind(vm_);
        // In a map 4 cells wide and 3 deep, cell (1, 1) has a neighbour on all four sides, while x
        // = 3 and z = 2 are edges. The tile map is shared by the process, so TearDown unloads it
        // again.
        ASSERT_TRUE(TileMap::Instance().Create(4, 3, 1));
    }
    void TearDown() override {
        // The machine is closed first because its root table may still hold the raw world pointer
        // that runAs stored there; the base fixture tears down only afterwards.
        sq_close(vm_);
        TileMap::Instance().Unload();
        ScriptWorldFixture::TearDown();
    }

    // Names the world and the executing entity, as a run of "main" does.
    void runAs(const EntityHandle& entity) {
        // The root table lies at -3 once a key and a value are pushed above it. sq_newslot pops
        // those two and leaves the table in place for the next pair, and the final pop removes it.
        // A second call overwrites both slots, so a test can change the executing entity.
        sq_pushroottable(vm_);
        sq_pushstring(vm_, "worldPtr_", -1);
        // A user pointer is only an address: the machine does not keep the world alive through it.
        sq_pushuserpointer(vm_, world_.get());
        sq_newslot(vm_, -3, SQFalse);
        sq_pushstring(vm_, "entityPtr_", -1);
        // The entity is stored as its integer handle, the same form in which id() writes it into
        // script text.
        sq_pushinteger(vm_, static_cast<SQInteger>(entity.Handle()));
        sq_newslot(vm_, -3, SQFalse);
        sq_pop(vm_, 1);
    }

    // The value of a script expression as text ("null" for no result).
    std::string eval(const std::string& expression) {
        // The height is noted before anything is pushed, so the one sq_settop at the end cleans up
        // whichever step was the last to succeed.
        const SQInteger top = sq_gettop(vm_);
        const std::string source = "return " + expression;
        // This text survives when the expression does not compile or its call fails, so a script
        // error cannot pass for the "null" of a native without a result.
        std::string text = "error";
        if (SQ_SUCCEEDED(sq_compilebuffer(vm_, source.c_str(), -1, "eval", SQFalse))) {
            // The root table is the `this` of the compiled code and the single argument that
            // sq_call counts. SQTrue asks for the return value to be left on the stack, where the
            // lines below read it.
            sq_pushroottable(vm_);
            if (SQ_SUCCEEDED(sq_call(vm_, 1, SQTrue, SQFalse))) {
                // Tables are reported by type alone, since their text form contains an address
                // that differs from run to run.
                text = sq_gettype(vm_, -1) == OT_TABLE ? "table" : "null";
                if (sq_gettype(vm_, -1) != OT_NULL && sq_gettype(vm_, -1) != OT_TABLE && SQ_SUCCEEDED(sq_tostring(vm_, -1))) {
                    const SQChar* chars = nullptr;
                    // The characters belong to the string on the script stack, so they are copied
                    // into text before sq_settop lets that string go.
                    sq_getstring(vm_, -1, &chars);
                    text = chars;
                }
            }
        }
        sq_settop(vm_, top);
        return text;
    }

    // The entity that most natives act on: a transform, a model, a script with one global,
    // a moving platform; beside it the disc.
    EntityHandle makeTarget() {
        // The script component gets an empty file name and a single pair, Mood = calm. Tests
        // therefore read GlobalVarVal()[0] to see whether SetGlobalVar took effect.
        target_ = make("Target", {Testing::Record(Transform), Testing::Record(Model), scriptComponent("", {"Mood"}, {"calm"}),
                                   Testing::Record(MovingPlatformSystem::Id)});
        // TriggerRingOnDisc is given no entity in its call; its answer changes from 5 to null once
        // this one is destroyed.
        disc_ = make("DiscBase", {Testing::Record(DiscSwitchSystem::Id)});
        return target_;
    }
    Talvek::TransformHandle transform() const {
        Talvek::TransformHandle h = target_.Get<Talvek::TransformHandle>();
        return h;
    }
    unsigned visible() const {
        Talvek::ModelHandle h = target_.Get<Talvek::ModelHandle>();
        return h.Visible();
    }
    uint32_t alive() const {
        MovingPlatformHandle h = target_.Get<MovingPlatformHandle>();
        return h.Alive();
    }
    // The handle as a decimal number, ready to be joined into a call: "SetEntityVisible(" + id() +
    // ", 0)".
    std::string id() const { return std::to_string(target_.Handle()); }

    HSQUIRRELVM vm_ = nullptr;
    EntityHandle target_;
    EntityHandle disc_;
};

// Every native with an argument count it does not take: no action and no result. Those that
// do not look at the count act on what they find.
TEST_F(ScriptNativesTest, EveryNativeRefusesAnotherArgumentCount) {
    makeTarget();
    runAs(target_);
    const std::string t = id();
    struct Case {
        std::string call;
        std::string result;
    };
    // The calls run one after another on the same target, and the state they could have changed is
    // checked after the loop. Two rows give the target's handle back: ExecutingEntity, which
    // answers whatever the count, and EnableParticle, which finds no particle system on the
    // target.
    const Case cases[] = {
        {"Wait()", "null"},
        {"Wait(1.0, 2)", "null"},
        {"SetGlobalVar(" + t + ", \"Mood\")", "null"},
        {"Print()", "null"},
        {"Trigger()", "null"},
        {"FindEntity(\"Target\", 1)", "null"},
        {"FindEntity()", "null"},
        {"ExecutingEntity(1, 2, 3)", t},
        {"DestroyEntity(" + t + ", 1)", "null"},
        {"RepeatJukebox()", "null"},
        {"ChangeTrack(1, 2)", "null"},
        {"CrossFadeTrack(1)", "null"},
        {"StopTrack(1)", "null"},
        {"FadeOutTrack()", "null"},
        {"PlaySound(" + t + ")", "null"},
        {"SetEntityPosition(" + t + ", 1.0, 2.0)", "null"},
        {"SetEntityRotation(" + t + ")", "null"},
        {"SetEntityVisible(" + t + ", 0, 1)", "null"},
        {"PlayCueAtBeat(120, 4, \"Cue\", true)", "null"},
        {"ArenaStartCue()", "null"},
        {"SetPlatformMove(" + t + ")", "null"},
        {"TriggerRingOnDisc(1, 2)", "null"},
        {"BossLoopStopCue(8, \"Cue\")", "null"},
        {"LevelChange(\"Data/Worlds/Elsewhere.wld.bin\", 1)", "null"},
        {"TileMapEnableWall(1, 1, \"E\")", "null"},
        {"EnableParticle(" + t + ")", std::to_string(target_.Handle())},   // nothing done: the last argument
        {"EmitParticle()", "table"},                                         // the last "argument" is `this`
        {"EnableTranslationDriver()", "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval(c.call), c.result) << c.call;
    }
    // Destruction is only queued by the native, so a DestroyEntity call that wrongly went through
    // would show up only after the queues are processed.
    world_->ProcessQueues();
    EXPECT_TRUE(world_->IsLive(target_.Handle()));
    // From here on the checks compare with the starting state of the target: a transform at zero,
    // visible and alive at 1, Mood still calm, no wait running and no wall on cell (1, 1).
    EXPECT_TRUE(same(transform().Position(), Vector3(0, 0, 0)));
    EXPECT_TRUE(same(transform().Rotation(), Vector3(0, 0, 0)));
    EXPECT_EQ(visible(), 1u);
    EXPECT_EQ(alive(), 1u);
    EXPECT_EQ(script(target_).GlobalVarVal()[0], "calm");
    EXPECT_EQ(script(target_).WaitTimeLeft(), 0.0f);
    EXPECT_EQ(TileMap::Instance().CellFlags(1, 1), 0u);
    // StateGame is shared and its path may hold anything at this point, so the check is only that
    // it did not become the path named in the refused call.
    EXPECT_NE(StateGame::Instance().worldPath_, "Data/Worlds/Elsewhere.wld.bin");
}

TEST_F(ScriptNativesTest, NativesActOnTheEntitiesTheyName) {
    makeTarget();
    const std::string t = id();
    // Before the first run of "main" no world is named: nothing is found or done.
    EXPECT_EQ(eval("FindEntity(\"Target\")"), "null");
    // The returned "0" proves nothing by itself, because a call that does hide the model returns
    // "0" as well. The model staying visible is what shows that nothing was done.
    EXPECT_EQ(eval("SetEntityVisible(" + t + ", 0)"), "0");
    EXPECT_EQ(visible(), 1u);

    runAs(target_);
    struct Case {
        std::string call;
        std::string result;
        std::function<bool()> effect;
    };
    // Rows run in order on one target and build on each other: Mood becomes "cross" in one row,
    // and the next, with an unknown name, expects "cross" to be still there. DestroyEntity has to
    // stay last. A row with nullptr checks the result only.
    const std::vector<Case> cases = {
        {"FindEntity(\"Target\")", t, nullptr},
        {"FindEntity(\"Nobody\")", "0", nullptr},
        {"ExecutingEntity()", t, nullptr},
        {"SetEntityVisible(" + t + ", 0)", "0", [&] { return visible() == 0; }},
        {"SetEntityVisible(" + t + ", 7)", "7", [&] { return visible() == 1; }},
        {"SetEntityVisible(999, 0)", "0", [&] { return visible() == 1; }},
        {"SetEntityRotation(" + t + ", 90)", "null", [&] { return same(transform().Rotation(), Vector3(0, 90, 0)); }},
        {"SetPlatformMove(" + t + ", false)", "false", [&] { return alive() == 0; }},
        {"SetPlatformMove(" + t + ", true)", "true", [&] { return alive() == 1; }},
        {"SetGlobalVar(" + t + ", \"Mood\", \"cross\")", "null",
         [&] { return script(target_).GlobalVarVal()[0] == "cross"; }},
        // An unknown name changes no pair and adds none.
        {"SetGlobalVar(" + t + ", \"Colour\", \"red\")", "null", [&] {
             return script(target_).GlobalVarVal()[0] == "cross" && script(target_).GlobalVarName().size() == 1;
         }},
        {"TriggerRingOnDisc(2)", "5", nullptr},
        {"TriggerRingOnDisc(2.9)", "5", nullptr},   // an integer argument takes a float
        {"PlayCueAtBeat(120, 4, \"Cue\", true, 1.0)", "null", nullptr},   // no "Jukebox"
        {"BossLoopStopCue(8, \"Cue\", 1.0)", "null", nullptr},
        {"EnableTranslationDriver(" + t + ", true)", "null", nullptr},   // no driver: nothing
        {"DestroyEntity(" + t + ")", t, [&] { return world_->IsLive(target_.Handle()); }},   // at the seam
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval(c.call), c.result) << c.call;
        // An empty std::function tests as false, and calling it would throw.
        if (c.effect) {
            EXPECT_TRUE(c.effect()) << c.call;
        }
    }
    // The last row found the entity still live after DestroyEntity; processing the queues is what
    // removes it.
    world_->ProcessQueues();
    EXPECT_FALSE(world_->IsLive(target_.Handle()));
    // The target, which is also the executing entity, is gone by now, yet the answer is still 5.
    // Only the loss of the disc turns it into null.
    EXPECT_EQ(eval("TriggerRingOnDisc(1)"), "5");
    world_->DestroyEntity(disc_);
    world_->ProcessQueues();
    EXPECT_EQ(eval("TriggerRingOnDisc(1)"), "null");
}

// The transform lands on the world point through its parent; a body jumps there, keeping
// where it was as its previous position.
TEST_F(ScriptNativesTest, SetEntityPositionMovesTheTransformAndTheBody) {
    // The parent stands at x = 10, so the world point (1, 2.5, 3) has to be stored in the child as
    // 1 - 10 = -9 on x, with y and z unchanged.
    EntityHandle parent = make("Parent", {transformAt({10, 0, 0})});
    makeTarget();
    // The reparenting goes through the world's queues, so they are processed before the native has
    // to reckon with the parent.
    world_->ReparentEntity(target_, parent);
    world_->ProcessQueues();
    const EntityHandle mover = make("Mover", {transformAt({4, 0, 4}), Testing::Record(KinematicBodySystem::Id)});
    // A frame of zero seconds runs the update without letting time pass, so it gives the mover no
    // time to travel before its position is read.
    frame(0.0f);
    runAs(target_);
    EXPECT_EQ(eval("SetEntityPosition(" + id() + ", 1, 2.5, 3)"), "null");
    EXPECT_TRUE(same(transform().Position(), Vector3(-9, 2.5f, 3)));

    const KinematicBody* body = handleOf<KinematicBodyHandle>(mover).Body();
    ASSERT_NE(body, nullptr);
    // A copy, because body points at the live object and the next call overwrites position_.
    const Vector3 before = body->position_;
    EXPECT_EQ(eval("SetEntityPosition(" + std::to_string(mover.Handle()) + ", 6, 0, 7)"), "null");
    EXPECT_TRUE(same(handleOf<Talvek::TransformHandle>(mover).Position(), Vector3(6, 0, 7)));
    EXPECT_TRUE(same(body->position_, Vector3(6, 0, 7)));
    EXPECT_TRUE(same(body->previousPosition_, before));
}

// Follows a chain over several frames. The first run of "self" triggers itself, its second run
// triggers "Other", and from then on nothing is triggered. The two calls with an unknown component
// or entity name run each time and must have no effect.
TEST_F(ScriptNativesTest, TriggerRunsTheNamedComponentAtTheNextUpdate) {
    const std::string file = writeScript("self", "runs <- 0\n"
                                                 "function main() {\n"
                                                 "  runs++\n"
                                                 "  if (runs == 1) Trigger(\"SquirrelWrap\")\n"
                                                 "  if (runs == 2) Trigger(\"SquirrelWrap\", \"Other\")\n"
                                                 "  Trigger(\"NoSuchComponent\")\n"
                                                 "  Trigger(\"SquirrelWrap\", \"Nobody\")\n"
                                                 "}\n");
    const EntityHandle self = make("Self", {scriptComponent(file)});
    const EntityHandle other = make("Other", {scriptComponent(writeScript("other", "runs <- 0\nfunction main() { runs++ }"))});
    // Only "self" is triggered from here, so a run of "other" can come only from the native called
    // in the script.
    script(self).Trigger();
    frame(0.1f);
    EXPECT_EQ(slot(self, "runs"), "1");
    EXPECT_EQ(slot(other, "runs"), "0");
    frame(0.1f);
    // A count of 2 also shows that the opening `runs <- 0` was not carried out again, as that
    // would have brought the count back to 1.
    EXPECT_EQ(slot(self, "runs"), "2") << "its own script ran again from the start";
    // One frame is enough for the run of "Other"; the second shows that neither script goes on
    // running, with the counts staying at 2 and 1.
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(slot(self, "runs"), "2");
    EXPECT_EQ(slot(other, "runs"), "1");
}

// With an entity named "Jukebox" the jukebox natives drive its jukebox and report the cue times.
TEST_F(ScriptNativesTest, JukeboxNativesDriveTheJukeboxEntity) {
    const EntityHandle box = make("Jukebox", {Testing::Record(Talvek::ComponentTypeId::Jukebox)});
    runAs(box);
    Talvek::JukeboxHandle jukebox = handleOf<Talvek::JukeboxHandle>(box);
    ASSERT_TRUE(jukebox.Exists());
    EXPECT_EQ(eval("RepeatJukebox(2)"), "null");
    EXPECT_EQ(jukebox.RMode(), 2u);
    EXPECT_EQ(eval("RepeatJukebox(-1)"), "null");
    EXPECT_EQ(jukebox.RMode(), 2u) << "a negative mode is refused";
    // A grid or interval of 0 queues the cue for the next update: 0 seconds until it.
    EXPECT_EQ(eval("PlayCueAtBeat(120, 0, \"Cue\", true, 1.0)"), "0");
    // Only the type is compared. A float means that a time was reported, where the same native
    // gives null when there is no "Jukebox".
    EXPECT_EQ(eval("typeof BossLoopStopCue(0, \"Cue\", 1.0)"), "float");
}

// Side, both, bounds: which cells of a fresh 4 x 3 map gain which wall bits.
TEST_F(ScriptNativesTest, TileMapWallsChangeTheCellAndItsNeighbourWithinTheMap) {
    // One cell that a call should change, with the complete flags it should then have. A case with
    // no such cell says that the call leaves the whole map alone.
    struct Cell {
        uint32_t x, z;
        uint8_t flags;
    };
    struct Case {
        std::string call;
        std::vector<Cell> changed;
    };
    using namespace TileFlag;
    // North is towards larger z, so "N" on (1, 1) also puts WallSouth on (1, 2). A last argument
    // of false leaves the neighbour out. Sides are matched by exact case: "n" is not taken as "N"
    // and ends as an east wall without a neighbour. With "4, 1, W" the named cell is outside, so
    // nothing changes, although its neighbour (3, 1) is inside.
    const Case cases[] = {
        {"1, 1, \"N\", true", {{1, 1, WallNorth}, {1, 2, WallSouth}}},
        {"1, 1, \"S\", true", {{1, 1, WallSouth}, {1, 0, WallNorth}}},
        {"1, 1, \"E\", true", {{1, 1, WallEast}, {2, 1, WallWest}}},
        {"1, 1, \"W\", true", {{1, 1, WallWest}, {0, 1, WallEast}}},
        {"1, 1, \"DIADN\", true", {{1, 1, DiagonalFalling}}},
        {"1, 1, \"DIAUP\", true", {{1, 1, DiagonalRising}}},
        {"1, 1, \"n\", true", {{1, 1, WallEast}}},
        {"3, 1, \"E\", true", {{3, 1, WallEast}}},
        {"1, 2, \"N\", true", {{1, 2, WallNorth}}},
        {"0, 1, \"W\", 1", {{0, 1, WallWest}}},
        {"1, 1, \"N\", true, false", {{1, 1, WallNorth}}},
        {"1, 1, \"E\", true, false", {{1, 1, WallEast}}},
        {"4, 1, \"W\", true", {}},
        {"-1, 1, \"E\", true", {}},
        {"1, 3, \"S\", true", {}},
    };
    TileMap& map = TileMap::Instance();
    for (const Case& c : cases) {
        // The map is made anew for each row, so walls from the row before cannot count as changes.
        ASSERT_TRUE(map.Create(4, 3, 1));
        EXPECT_EQ(eval("TileMapEnableWall(" + c.call + ")"), "null") << c.call;
        for (uint32_t z = 0; z < 3; ++z) {
            for (uint32_t x = 0; x < 4; ++x) {
                // All 12 cells are compared and those not listed must be 0, so a wall put on a
                // wrong cell fails as surely as a missing one.
                uint8_t expected = 0;
                for (const Cell& cell : c.changed) {
                    expected = cell.x == x && cell.z == z ? cell.flags : expected;
                }
                EXPECT_EQ(map.CellFlags(x, z), expected) << c.call << " at " << x << ", " << z;
            }
        }
    }
    // Off clears both sides again.
    eval("TileMapEnableWall(1, 1, \"E\", true)");
    eval("TileMapEnableWall(1, 1, \"E\", false)");
    EXPECT_EQ(map.CellFlags(1, 1), 0u);
    EXPECT_EQ(map.CellFlags(2, 1), 0u);
    // Without a loaded map the native still has to return quietly. TearDown then unloads a second
    // time.
    map.Unload();
    EXPECT_EQ(eval("TileMapEnableWall(1, 1, \"E\", true)"), "null");
}

TEST_F(ScriptNativesTest, ParticleNativesDriveTheEntitysParticleSystem) {
    testing::internal::CaptureStderr();   // no emitter, no renderer: warned
    const EntityHandle fire = make("Fire", {Testing::Record(Transform), Testing::Record(Talvek::ComponentTypeId::ParticleSystem)});
    testing::internal::GetCapturedStderr();
    makeTarget();
    runAs(fire);
    Talvek::ParticleSystemHandle particles = fire.Get<Talvek::ParticleSystemHandle>();
    ASSERT_TRUE(particles.Exists());
    // Enabling is checked in two places, this graphics object and the component that holds it,
    // because the native has to keep both in step.
    Talvek::ParticleSystem& system = *particles.GraphicsParticleSystem();
    const std::string f = std::to_string(fire.Handle());

    EXPECT_EQ(eval("EnableParticle(" + f + ", false)"), "null");
    EXPECT_FALSE(system.Enabled());
    EXPECT_EQ(particles.Enabled(), 0u);
    EXPECT_EQ(eval("EnableParticle(" + f + ", true)"), "null");
    EXPECT_TRUE(system.Enabled());
    EXPECT_EQ(particles.Enabled(), 1u);

    // Particles in use are the slots of the pool that are not free. No frame runs between the
    // calls below, so none can expire and the counts are exact.
    const auto live = [&] { return system.Capacity() - system.GetParticles().freeSlots.size(); };
    EXPECT_EQ(eval("EmitParticle(" + f + ", 3)"), "null");
    EXPECT_EQ(live(), 3u);
    EXPECT_EQ(eval("EmitParticle(" + f + ", -2)"), "null");
    // A negative count emits nothing and takes nothing away: the 3 particles from before remain.
    EXPECT_EQ(live(), 3u);
    // Nothing to act on: the last argument comes back.
    EXPECT_EQ(eval("EmitParticle(" + id() + ", 4)"), "4");
    // No entity has the handle 999, so the native hands back its last argument, here the boolean.
    EXPECT_EQ(eval("EnableParticle(999, true)"), "true");
}

}  // namespace
}  // namespace Quillmoor
