#include "game/framework/ScriptArgs.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/game/physics/EntityFixture.h"
#include "tests/game/physics/NativeMachine.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Testing::Record;

// Every read against every kind of argument, and against a missing one: a read takes only its
// kinds, and a refused read leaves its output as it was.
class ScriptArgsTest : public Testing::EntityFixture {
protected:
    // Calls a native that reads its first argument (or the missing second) with `read`.
    bool readWith(const std::function<void(HSQUIRRELVM)>& push, SQInteger at,
                  const std::function<bool(const ScriptArgs&, SQInteger)>& read) {
        Testing::NativeMachine machine(world_.get());
        bool accepted = false;
        reader_ = [&](HSQUIRRELVM vm) {
            accepted = read(ScriptArgs(vm), at);
            return SQInteger(0);
        };
        (void)machine.Call(&ScriptArgsTest::native_, push);
        return accepted;
    }
    static SQInteger native_(HSQUIRRELVM vm) { return reader_(vm); }
    static inline std::function<SQInteger(HSQUIRRELVM)> reader_;
};

TEST_F(ScriptArgsTest, EachReadTakesOnlyItsKindsAndARefusedReadLeavesItsOutput) {
    const EntityHandle crate = make("Crate", {Record(ComponentTypeId::Test)});
    const auto id = static_cast<SQInteger>(crate.Handle());
    using Push = std::function<void(HSQUIRRELVM)>;
    const Push integer = [&](HSQUIRRELVM vm) { sq_pushinteger(vm, id); };
    const Push fraction = [&](HSQUIRRELVM vm) { sq_pushfloat(vm, static_cast<SQFloat>(id) + 0.75f); };
    const Push negative = [](HSQUIRRELVM vm) { sq_pushfloat(vm, -2.5f); };
    const Push yes = [](HSQUIRRELVM vm) { sq_pushbool(vm, SQTrue); };
    const Push text = [](HSQUIRRELVM vm) { sq_pushstring(vm, "ab", -1); };
    const Push null = [](HSQUIRRELVM vm) { sq_pushnull(vm); };
    const Push dead = [](HSQUIRRELVM vm) { sq_pushinteger(vm, 9999); };
    const Push two = [](HSQUIRRELVM vm) { sq_pushinteger(vm, 2); };

    // What each read gives, printed, or "refused" (the output kept its marker).
    using Read = std::function<std::string(const ScriptArgs&, SQInteger)>;
    const Read number = [](const ScriptArgs& a, SQInteger at) {
        SQInteger out = -7;
        return a.ReadNumber(at, out) ? std::to_string(out) : (out == -7 ? "refused" : "written");
    };
    const Read real = [](const ScriptArgs& a, SQInteger at) {
        float out = -7.0f;
        return a.ReadNumber(at, out) ? std::to_string(out) : (out == -7.0f ? "refused" : "written");
    };
    const Read whole = [](const ScriptArgs& a, SQInteger at) {
        SQInteger out = -7;
        return a.ReadInteger(at, out) ? std::to_string(out) : (out == -7 ? "refused" : "written");
    };
    const Read boolean = [](const ScriptArgs& a, SQInteger at) {
        bool out = false;
        return a.ReadBool(at, out) ? (out ? "true" : "false") : (out ? "written" : "refused");
    };
    const Read flag = [](const ScriptArgs& a, SQInteger at) {
        bool out = false;
        return a.ReadFlag(at, out) ? (out ? "true" : "false") : (out ? "written" : "refused");
    };
    const Read string = [](const ScriptArgs& a, SQInteger at) {
        std::string out = "kept";
        return a.ReadText(at, out) ? out : (out == "kept" ? "refused" : "written");
    };
    const Read entity = [&](const ScriptArgs& a, SQInteger at) {
        EntityHandle out;
        return a.ReadEntity(at, out) ? (out == crate ? "crate" : "other") : (out.Exists() ? "written" : "refused");
    };
    const Read values = [](const ScriptArgs& a, SQInteger at) {
        const SQChar* s = a.String(at);
        return std::to_string(a.Float(at)) + " " + std::to_string(a.Whole(at)) + " " + (a.IsTrue(at) ? "T" : "F") +
               " " + (s != nullptr ? s : "null") + " " + (a.Entity(at).Exists() ? "E" : "-");
    };

    const std::string idText = std::to_string(id);
    const struct {
        const char* name;
        const Push* push;
        SQInteger at;
        const Read* read;
        std::string expected;
    } cases[] = {
        {"number from an integer", &integer, 2, &number, idText},
        {"number from a float truncates", &fraction, 2, &number, idText},
        {"a negative float truncates towards zero", &negative, 2, &number, "-2"},
        {"number refuses a bool", &yes, 2, &number, "refused"},
        {"number refuses a string", &text, 2, &number, "refused"},
        {"number refuses null", &null, 2, &number, "refused"},
        {"number refuses a missing argument", &integer, 3, &number, "refused"},
        {"float from an integer", &integer, 2, &real, std::to_string(float(id))},
        {"float refuses a string", &text, 2, &real, "refused"},
        {"integer from an integer", &integer, 2, &whole, idText},
        {"integer refuses a float", &fraction, 2, &whole, "refused"},
        {"bool from a bool", &yes, 2, &boolean, "true"},
        {"bool refuses an integer", &integer, 2, &boolean, "refused"},
        {"bool refuses a missing argument", &yes, 3, &boolean, "refused"},
        {"flag from a bool", &yes, 2, &flag, "true"},
        {"flag from an integer", &two, 2, &flag, "true"},
        {"flag refuses a float", &fraction, 2, &flag, "refused"},
        {"flag refuses a string", &text, 2, &flag, "refused"},
        {"text from a string", &text, 2, &string, "ab"},
        {"text refuses an integer", &integer, 2, &string, "refused"},
        {"text refuses a missing argument", &text, 3, &string, "refused"},
        {"entity from its integer id", &integer, 2, &entity, "crate"},
        {"entity from a float id, truncated", &fraction, 2, &entity, "crate"},
        {"entity refuses a dead id", &dead, 2, &entity, "refused"},
        {"entity refuses a negative id", &negative, 2, &entity, "refused"},
        {"entity refuses a string", &text, 2, &entity, "refused"},
        {"values of an integer", &integer, 2, &values, std::to_string(float(id)) + " " + idText + " F null E"},
        {"values of a bool", &yes, 2, &values, "0.000000 0 T null -"},
        {"values of a string", &text, 2, &values, "0.000000 0 F ab -"},
        {"values of a missing argument", &text, 3, &values, "0.000000 0 F null -"},
    };
    for (const auto& c : cases) {
        std::string got;
        (void)readWith(*c.push, c.at, [&](const ScriptArgs& a, SQInteger at) {
            got = (*c.read)(a, at);
            return true;
        });
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The count leaves `this` out; the composite reads hold their exact shapes.
TEST_F(ScriptArgsTest, CompositeReadsWantTheirExactCountAndKinds) {
    const EntityHandle crate = make("Crate", {Record(ComponentTypeId::Test)});
    const auto id = static_cast<SQInteger>(crate.Handle());
    const struct {
        const char* name;
        std::function<void(HSQUIRRELVM)> push;
        bool numbers;   // ReadEntityNumbers(2, ...)
        bool switched;  // ReadEntitySwitch
    } cases[] = {
        {"id and integer", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, id); sq_pushinteger(vm, 3); }, true, false},
        {"float id and float", [&](HSQUIRRELVM vm) { sq_pushfloat(vm, float(id)); sq_pushfloat(vm, 3.9f); }, true, false},
        {"id and bool", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, id); sq_pushbool(vm, SQTrue); }, false, true},
        {"float id and bool", [&](HSQUIRRELVM vm) { sq_pushfloat(vm, float(id)); sq_pushbool(vm, SQTrue); }, false, false},
        {"one argument", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, id); }, false, false},
        {"three arguments",
         [&](HSQUIRRELVM vm) { sq_pushinteger(vm, id); sq_pushbool(vm, SQTrue); sq_pushinteger(vm, 1); }, false, false},
        {"dead id", [&](HSQUIRRELVM vm) { sq_pushinteger(vm, 9999); sq_pushinteger(vm, 3); }, false, false},
    };
    for (const auto& c : cases) {
        SQInteger count = -1;
        SQInteger value = 0;
        EntityHandle numbered;
        EntityHandle switched;
        bool on = false;
        const bool numbers = readWith(c.push, 0, [&](const ScriptArgs& a, SQInteger) {
            count = a.Count();
            return a.ReadEntityNumbers(2, numbered, &value);
        });
        const bool switchRead = readWith(c.push, 0, [&](const ScriptArgs& a, SQInteger) {
            return a.ReadEntitySwitch(switched, on);
        });
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(switchRead, c.switched) << c.name;
        EXPECT_EQ(numbered.Exists(), c.numbers) << c.name;
        EXPECT_EQ(switched.Exists(), c.switched) << c.name;
        if (c.numbers) {
            EXPECT_EQ(value, 3) << c.name;
            EXPECT_EQ(count, 2) << c.name;
        }
        EXPECT_EQ(on, c.switched) << c.name;
    }
}

}  // namespace
}  // namespace Quillmoor
