#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "game/framework/ScriptNativeRegistry.h"
#include "game/level/MovingPlatformSystem.h"
#include "game/level/SoundAreaEmitterSystem.h"
#include "game/level/TranslationDriverSystem.h"
#include "tests/game/physics/EntityFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Testing::Record;

class LevelObjectNativesTest : public Testing::EntityFixture {};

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
        {"EnableTranslationDriver", &TranslationDriverSystem::EnableNative, Talvek::ComponentTypeId::TranslationDriver,
         [](const EntityHandle& e) { return handleOf<TranslationDriverHandle>(e).Enabled(); }},
        {"MovingPlatformSetAlive", &MovingPlatformSystem::SetAlive, Talvek::ComponentTypeId::MovingPlatform,
         [](const EntityHandle& e) { return handleOf<MovingPlatformHandle>(e).Alive() != 0; }},
        {"SoundAreaEmitterSetAlive", &SoundAreaEmitterSystem::SetAlive, Talvek::ComponentTypeId::SoundAreaEmitter,
         [](const EntityHandle& e) { return handleOf<SoundAreaEmitterHandle>(e).Active() != 0; }},
    };
    for (const Native& n : natives) {
        SCOPED_TRACE(n.name);
        const auto& entries = ScriptNativeRegistry::Entries();
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                [&](const ScriptNativeRegistry::Entry& e) { return e.name == n.name && e.function == n.function; }));
        resetWorld();
        Testing::NativeMachine vm(world_.get());
        const EntityHandle target = make("Target", {transformAt({0, 0, 0}), Record(n.type)});
        const EntityHandle other = make("Other", {transformAt({0, 0, 0})});
        const SQInteger id = target.Handle();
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
        for (const auto& r : refused) {
            EXPECT_EQ(vm.Call(n.function, r.push), 0) << r.call;
            EXPECT_EQ(n.on(target), initially) << r.call;
        }
        for (const bool state : {!initially, initially}) {
            EXPECT_EQ(vm.Call(n.function, [&](HSQUIRRELVM v) { sq_pushinteger(v, id); sq_pushbool(v, state); }), 0);
            EXPECT_EQ(n.on(target), state);
        }
        // A removed id names nothing any more (its component is gone with it).
        EntityHandle gone = make("Gone", {transformAt({0, 0, 0}), Record(n.type)});
        const SQInteger goneId = gone.Handle();
        world_->DestroyEntity(gone);
        world_->ProcessQueues();
        EXPECT_EQ(vm.Call(n.function, [&](HSQUIRRELVM v) { sq_pushinteger(v, goneId); sq_pushbool(v, !initially); }), 0);
    }
}

}  // namespace
}  // namespace Quillmoor
