/*
 * Checks the script natives that switch level objects by calling them straight on a Squirrel
 * machine bound to a fresh test world. Rows of a table pair a script name with the native, its
 * component type and a reader, so one loop body covers several systems. Each row first confirms
 * that the registry holds that name and function together, then makes bad calls and good ones and
 * reads the component back after them. The natives differ in strictness: the switches demand an
 * integer and a bool, while the number natives accept floats and truncate them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "game/framework/ScriptNativeRegistry.h"
#include "game/level/BigDoorSystem.h"
#include "game/level/MovingPlatformSystem.h"
#include "game/level/SoundAreaEmitterSystem.h"
#include "game/level/TranslationDriverSystem.h"
#include "game/level/UndergroundWallSystem.h"
#include "tests/game/physics/EntityFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Testing::Record;

class LevelObjectNativesTest : public Testing::EntityFixture {};

// One row of the switch test. The reader goes through the component's own handle rather than the
// native, so a call is judged by what it left in the component and not only by its return value.
struct Native {
    const char* name;
    SQFUNCTION function;
    unsigned type;
    std::function<bool(const EntityHandle&)> on;   // the switched state, read back
};

// Every switch native takes exactly (integer id, bool) and acts only on a live entity with
// its component; the driver's native is the one scripts get in place of the built-in.
TEST_F(LevelObjectNativesTest, SwitchNativesActOnlyOnAnIdAndABoolNamingTheirComponent) {
    const Native natives[] = {
        {"EnableTranslationDriver", &TranslationDriverSystem::EnableNative, ComponentTypeId::TranslationDriver,
         [](const EntityHandle& e) { return handleOf<TranslationDriverHandle>(e).Enabled(); }},
        {"MovingPlatformSetAlive", &MovingPlatformSystem::SetAlive, ComponentTypeId::MovingPlatform,
         [](const EntityHandle& e) { return handleOf<MovingPlatformHandle>(e).Alive() != 0; }},
        {"SoundAreaEmitterSetAlive", &SoundAreaEmitterSystem::SetAlive, ComponentTypeId::SoundAreaEmitter,
         [](const EntityHandle& e) { return handleOf<SoundAreaEmitterHandle>(e).Active() != 0; }},
    };
    for (const Native& n : natives) {
        SCOPED_TRACE(n.name);
        const auto& entries = ScriptNativeRegistry::Entries();
        // Name and function must match in the same entry; a right name bound to another system's
        // native would fail here.
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                [&](const ScriptNativeRegistry::Entry& e) { return e.name == n.name && e.function == n.function; }));
        // The world is replaced before the machine is built, because the machine is given the raw
        // world pointer and would otherwise keep the previous row's. It also leaves no entity of
        // an earlier row behind.
        resetWorld();
        Testing::NativeMachine vm(world_.get());
        const EntityHandle target = make("Target", {transformAt({0, 0, 0}), Record(n.type)});
        // A live entity without the component, to tell "no such entity" apart from "entity of the
        // wrong kind".
        const EntityHandle other = make("Other", {transformAt({0, 0, 0})});
        const SQInteger id = target.Handle();
        // The start state is read, not assumed, since it belongs to each component's defaults. The
        // refused calls below all ask for its opposite, so one that was wrongly obeyed would show
        // up as a change.
        const bool initially = n.on(target);
        const struct {
            const char* call;
            std::function<void(HSQUIRRELVM)> push;
        } refused[] = {
            {"no arguments", [](HSQUIRRELVM) {}},
            {"id only", [&](HSQUIRRELVM v) { sq_pushinteger(v, id); }},
            {"integer for the bool", [&](HSQUIRRELVM v) { sq_pushinteger(v, id); sq_pushinteger(v, initially ? 0 : 1); }},
            {"float id", [&](HSQUIRRELVM v) { sq_pushfloat(v, static_cast<SQFloat>(id)); sq_pushbool(v, !initially); }},
            {"three arguments", [&](HSQUIRRELVM v) { sq_pushinteger(v, id); sq_pushbool(v, !initially); sq_pushbool(v, !initially); }},
            {"no such entity", [&](HSQUIRRELVM v) { sq_pushinteger(v, 999); sq_pushbool(v, !initially); }},
            {"no component", [&](HSQUIRRELVM v) { sq_pushinteger(v, other.Handle()); sq_pushbool(v, !initially); }},
        };
        // In Squirrel a native returns 0 for "no result" and a negative number for an error, so
        // expecting 0 means that a bad call is ignored quietly and does not raise in the script.
        for (const auto& r : refused) {
            EXPECT_EQ(vm.Call(n.function, r.push), 0) << r.call;
            EXPECT_EQ(n.on(target), initially) << r.call;
        }
        // The opposite state comes first, so both calls have to change something: a component that
        // starts on goes off and then on again. In the other order the first call could pass
        // without doing anything.
        for (const bool state : {!initially, initially}) {
            EXPECT_EQ(vm.Call(n.function, [&](HSQUIRRELVM v) { sq_pushinteger(v, id); sq_pushbool(v, state); }), 0);
            EXPECT_EQ(n.on(target), state);
        }
        // A removed id names nothing any more (its component is gone with it).
        EntityHandle gone = make("Gone", {transformAt({0, 0, 0}), Record(n.type)});
        // The id is taken while the entity is still alive, as the handle is about to be given up.
        const SQInteger goneId = gone.Handle();
        world_->DestroyEntity(gone);
        world_->ProcessQueues();
        EXPECT_EQ(vm.Call(n.function, [&](HSQUIRRELVM v) { sq_pushinteger(v, goneId); sq_pushbool(v, !initially); }), 0);
    }
}

// The door and wall natives take numbers (a float truncated) and store the low 8 bits; a
// wrong count or a non-number is refused alike, and only a live entity with the component
// changes.
TEST_F(LevelObjectNativesTest, NumberNativesStoreTheLowByteOfALiveEntitysComponent) {
    // Same layout as the switch table, but the reader returns the stored byte, so the exact value
    // is compared and not just on or off.
    const struct {
        const char* name;
        SQFUNCTION set;
        unsigned type;
        std::function<uint8_t(const EntityHandle&)> value;
    } natives[] = {
        {"SetBigDoorStatus", &BigDoorSystem::SetStatusNative, ComponentTypeId::BigDoor,
         [](const EntityHandle& e) { return handleOf<BigDoorHandle>(e).Status(); }},
        {"UWallActive", &UndergroundWallSystem::ActiveNative, ComponentTypeId::UndergroundWall,
         [](const EntityHandle& e) { return handleOf<UndergroundWallHandle>(e).Active(); }},
    };
    for (const auto& n : natives) {
        SCOPED_TRACE(n.name);
        const auto& entries = ScriptNativeRegistry::Entries();
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                [&](const ScriptNativeRegistry::Entry& e) { return e.name == n.name && e.function == n.set; }));
        resetWorld();
        Testing::NativeMachine vm(world_.get());
        const EntityHandle target = make("Target", {transformAt({0, 0, 0}), Record(n.type)});
        const EntityHandle other = make("Other", {transformAt({0, 0, 0})});
        // Destroyed and flushed through the queues before the table is built, so its stale id can
        // be one more refused row.
        EntityHandle gone = make("Gone", {transformAt({0, 0, 0}), Record(n.type)});
        const SQInteger goneId = gone.Handle();
        world_->DestroyEntity(gone);
        world_->ProcessQueues();
        const SQInteger id = target.Handle();
        const struct {
            const char* call;
            std::function<void(HSQUIRRELVM)> push;
            // What the target holds after the call. The rows share one target and run in order:
            // the refused ones expect the untouched 0 and so must stay ahead of those that store.
            // 260 is 256 + 4 and leaves 4; then 3.9 must give 3, where rounding would give 4, and
            // id + 0.7 must still name the target.
            uint8_t stored;
        } calls[] = {
            {"id only", [&](HSQUIRRELVM v) { sq_pushinteger(v, id); }, 0},
            {"three arguments", [&](HSQUIRRELVM v) { sq_pushinteger(v, id); sq_pushinteger(v, 3); sq_pushinteger(v, 3); }, 0},
            {"a string", [&](HSQUIRRELVM v) { sq_pushinteger(v, id); sq_pushstring(v, "3", -1); }, 0},
            {"a bool", [&](HSQUIRRELVM v) { sq_pushinteger(v, id); sq_pushbool(v, SQTrue); }, 0},
            {"no such entity", [&](HSQUIRRELVM v) { sq_pushinteger(v, 999); sq_pushinteger(v, 3); }, 0},
            {"a removed id", [&](HSQUIRRELVM v) { sq_pushinteger(v, goneId); sq_pushinteger(v, 3); }, 0},
            {"no component", [&](HSQUIRRELVM v) { sq_pushinteger(v, other.Handle()); sq_pushinteger(v, 3); }, 0},
            {"260 keeps its low byte", [&](HSQUIRRELVM v) { sq_pushinteger(v, id); sq_pushinteger(v, 260); }, 4},
            {"floats are truncated", [&](HSQUIRRELVM v) { sq_pushfloat(v, static_cast<SQFloat>(id) + 0.7f); sq_pushfloat(v, 3.9f); }, 3},
        };
        for (const auto& c : calls) {
            EXPECT_EQ(vm.Call(n.set, c.push), 0) << c.call;
            EXPECT_EQ(n.value(target), c.stored) << c.call;
        }
    }
}

// The status is seeded through the "Active" column. Besides the good call, an entity without a
// door, a surplus argument and a string in place of the id must each give no result.
TEST_F(LevelObjectNativesTest, GetBigDoorStatusAnswersAFloatOnlyForADoor) {
    const EntityHandle gate = make("Gate", {transformAt({0, 0, 0}), Record(ComponentTypeId::BigDoor).Set("Active", static_cast<uint8_t>(3))});
    const EntityHandle other = make("Other", {transformAt({0, 0, 0})});
    Testing::NativeMachine vm(world_.get());
    // Start values that a working call cannot leave behind, so a lambda that never ran would fail
    // the checks below.
    SQFloat read = -1.0f;
    SQObjectType type = OT_NULL;
    EXPECT_EQ(vm.Call(&BigDoorSystem::GetStatusNative,
                      [&](HSQUIRRELVM v) {
                          sq_pushinteger(v, gate.Handle());
                          // The native is run by hand inside the push callback, where its result
                          // is still on the stack and can be examined. Call then runs it once more
                          // on the same argument.
                          EXPECT_EQ(BigDoorSystem::GetStatusNative(v), 1);
                          // The type is checked apart from the value because sq_getfloat also
                          // converts integers and would hide a wrong type.
                          type = sq_gettype(v, -1);
                          EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(v, -1, &read)));
                          // Takes the result off again, so that the second run finds the id as its
                          // sole argument.
                          sq_pop(v, 1);
                      }),
              1);
    EXPECT_EQ(type, OT_FLOAT);
    EXPECT_FLOAT_EQ(read, 3.0f);
    EXPECT_EQ(vm.Call(&BigDoorSystem::GetStatusNative, [&](HSQUIRRELVM v) { sq_pushinteger(v, other.Handle()); }), 0);
    EXPECT_EQ(vm.Call(&BigDoorSystem::GetStatusNative, [&](HSQUIRRELVM v) { sq_pushinteger(v, gate.Handle()); sq_pushinteger(v, 1); }), 0);
    EXPECT_EQ(vm.Call(&BigDoorSystem::GetStatusNative, [&](HSQUIRRELVM v) { sq_pushstring(v, "Gate", -1); }), 0);
}

}  // namespace
}  // namespace Quillmoor
