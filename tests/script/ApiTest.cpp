// The C API contract as the game's script binding uses it: natives in the root table,
// "main" run with the root table as `this`, typed reads with their coercions, the
// return-one-without-push rule, suspending in a native and waking up.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "script/sqstdmath.h"
#include "tests/script/ScriptFixture.h"

namespace {

struct Seen {
    SQInteger top = -1;
    SQObjectType thisType = OT_NULL;
    SQInteger integer = -99;
    SQFloat real = -99.0f;
    SQBool flag = 7;
    std::string text;
    SQRESULT intResult = 0, floatResult = 0, boolResult = 0;
};
Seen gSeen;
std::vector<std::string> gLog;

SQInteger nativeInspect(HSQUIRRELVM v) {
    gSeen.top = sq_gettop(v);
    gSeen.thisType = sq_gettype(v, 1);
    gSeen.intResult = sq_getinteger(v, 2, &gSeen.integer);
    gSeen.floatResult = sq_getfloat(v, 3, &gSeen.real);
    gSeen.boolResult = sq_getbool(v, 4, &gSeen.flag);
    const SQChar* s = nullptr;
    if (SQ_SUCCEEDED(sq_getstring(v, 5, &s))) {
        gSeen.text = s;
    }
    return 0;
}

SQInteger nativeLastArgument(HSQUIRRELVM) { return 1; }

SQInteger nativeDouble(HSQUIRRELVM v) {
    SQInteger n = 0;
    sq_getinteger(v, 2, &n);
    sq_pushinteger(v, n * 2);
    return 1;
}

SQInteger nativeFail(HSQUIRRELVM v) { return sq_throwerror(v, "native refused"); }

SQInteger nativeWait(HSQUIRRELVM v) {
    gLog.push_back("wait");
    return sq_suspendvm(v);
}

SQInteger nativeLog(HSQUIRRELVM v) {
    gLog.push_back(ScriptTest::ValueText(v, 2));
    return 0;
}

// Calls the script function named by its argument: a native between the script and a Wait.
SQInteger nativeCallThrough(HSQUIRRELVM v) {
    sq_pushroottable(v);
    sq_push(v, 2);
    if (SQ_FAILED(sq_get(v, -2))) {
        return SQ_ERROR;
    }
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) {
        return SQ_ERROR;
    }
    return 0;
}

void bind(HSQUIRRELVM v, const char* name, SQFUNCTION fn) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_newclosure(v, fn, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

void discard(HSQUIRRELVM, const SQChar*, ...) {}

// A machine set up as the script component does: math library and natives in the root
// table, the script loaded from its compiled stream and its top level run once.
class ScriptMachine : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen = Seen{};
        gLog.clear();
        v_ = sq_open(512);
        sq_setprintfunc(v_, discard, discard);
        sq_pushroottable(v_);
        sqstd_register_mathlib(v_);
        sq_pop(v_, 1);
        bind(v_, "Inspect", nativeInspect);
        bind(v_, "LastArgument", nativeLastArgument);
        bind(v_, "Double", nativeDouble);
        bind(v_, "Fail", nativeFail);
        bind(v_, "Wait", nativeWait);
        bind(v_, "Log", nativeLog);
        bind(v_, "CallThrough", nativeCallThrough);
    }
    void TearDown() override { sq_close(v_); }

    void load(const std::string& source) {
        std::string stream = ScriptTest::CompileToStream(source);
        ASSERT_FALSE(stream.empty());
        ASSERT_TRUE(SQ_SUCCEEDED(ScriptTest::ReadStream(v_, stream)));
        sq_pushroottable(v_);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v_, 1, SQFalse, SQFalse)));
        sq_pop(v_, 1);
        ASSERT_EQ(sq_gettop(v_), 0);
    }

    // Runs a root function as "main" is run: root table as `this`, result kept. Leaves the
    // stack empty and returns the call's result code; the value goes to `value`.
    SQRESULT callRoot(const char* name, std::string* value = nullptr) {
        sq_pushroottable(v_);
        sq_pushstring(v_, name, -1);
        if (SQ_FAILED(sq_get(v_, -2))) {
            sq_settop(v_, 0);
            return SQ_ERROR;
        }
        sq_pushroottable(v_);
        SQRESULT r = sq_call(v_, 1, SQTrue, SQFalse);
        if (SQ_SUCCEEDED(r) && value) {
            *value = ScriptTest::ValueText(v_, -1);
        }
        sq_settop(v_, 0);
        return r;
    }

    std::string lastError() {
        sq_getlasterror(v_);
        std::string text = ScriptTest::ValueText(v_, -1);
        sq_pop(v_, 1);
        return text;
    }

    HSQUIRRELVM v_ = nullptr;
};

TEST_F(ScriptMachine, MainRunsWithRootAsThisAndNativesReadTheirArguments) {
    load("function main() { Inspect(2.9, 3, true, \"name\"); return this == getroottable() }");
    std::string value;
    ASSERT_EQ(callRoot("main", &value), SQ_OK) << lastError();
    EXPECT_EQ(value, "true");
    EXPECT_EQ(gSeen.top, 5);                 // this + four arguments
    EXPECT_EQ(gSeen.thisType, OT_TABLE);
    EXPECT_EQ(gSeen.integer, 2);             // a float read as an integer is truncated
    EXPECT_FLOAT_EQ(gSeen.real, 3.0f);       // an integer read as a float is converted
    EXPECT_EQ(gSeen.flag, SQTrue);
    EXPECT_EQ(gSeen.text, "name");
}

TEST_F(ScriptMachine, TypedReadsOfOtherTypesFailAndLeaveTheTarget) {
    load("function main() { Inspect(\"x\", null, 1, 5) }");
    ASSERT_EQ(callRoot("main"), SQ_OK) << lastError();
    EXPECT_TRUE(SQ_FAILED(gSeen.intResult));
    EXPECT_TRUE(SQ_FAILED(gSeen.floatResult));
    EXPECT_TRUE(SQ_FAILED(gSeen.boolResult));   // booleans only from bools
    EXPECT_EQ(gSeen.integer, -99);
    EXPECT_FLOAT_EQ(gSeen.real, -99.0f);
    EXPECT_EQ(gSeen.flag, 7u);
    EXPECT_EQ(gSeen.text, "");
}

TEST_F(ScriptMachine, NativeResultConventions) {
    load("function lastArg() { return LastArgument(1, \"last\") }\n"
         "function noArgs() { return LastArgument() }\n"
         "function pushed() { return Double(21) }\n"
         "function none() { return Log(1) }\n"
         "function failing() {\n  return Fail()\n}");
    std::string value;
    ASSERT_EQ(callRoot("lastArg", &value), SQ_OK);
    EXPECT_EQ(value, "\"last\"");                  // 1 without a push: the top of its stack
    ASSERT_EQ(callRoot("noArgs", &value), SQ_OK);
    EXPECT_EQ(value.substr(0, 7), "(table ");      // only `this` on its stack
    ASSERT_EQ(callRoot("pushed", &value), SQ_OK);
    EXPECT_EQ(value, "42");
    ASSERT_EQ(callRoot("none", &value), SQ_OK);
    EXPECT_EQ(value, "null");
    EXPECT_EQ(callRoot("failing"), SQ_ERROR);
    EXPECT_EQ(lastError(), "\"native refused\"");
    SQInteger line = 0;
    sq_getlasterrorpos(v_, nullptr, &line, nullptr);
    EXPECT_EQ(line, 6);
}

TEST_F(ScriptMachine, SuspendInANativeAndWakeUpAfterTheCall) {
    load("function main() { Log(\"start\"); local r = Wait(0.5); Log(r); Log(\"end\"); return 5 }");
    ASSERT_EQ(callRoot("main"), SQ_OK) << lastError();
    EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_SUSPENDED);
    EXPECT_EQ(gLog, (std::vector<std::string>{"\"start\"", "wait"}));
    EXPECT_EQ(sq_gettop(v_), 0);

    // A suspended machine refuses new calls.
    EXPECT_EQ(callRoot("main"), SQ_ERROR);
    EXPECT_NE(lastError().find("suspended"), std::string::npos);

    sq_pushinteger(v_, 3);   // the suspending call's result
    ASSERT_EQ(sq_wakeupvm(v_, SQTrue, SQTrue, SQFalse, SQFalse), SQ_OK) << lastError();
    EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
    EXPECT_EQ(ScriptTest::ValueText(v_, -1), "5");
    sq_settop(v_, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"\"start\"", "wait", "3", "\"end\""}));

    // Nothing left to wake.
    EXPECT_EQ(sq_wakeupvm(v_, SQFalse, SQFalse, SQFalse, SQFalse), SQ_ERROR);
}

TEST_F(ScriptMachine, SuspendedScriptKeepsLocalsClosuresAndCanSuspendAgain) {
    load("function main() {\n"
         "  local n = 10\n"
         "  local bump = function() { n++ }\n"
         "  for (local i = 0; i < 3; i++) { Wait(0); bump() }\n"
         "  Log(n)\n"
         "}");
    ASSERT_EQ(callRoot("main"), SQ_OK);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(sq_getvmstate(v_), SQ_VMSTATE_SUSPENDED) << k;
        // The host may use the stack meanwhile.
        sq_pushroottable(v_);
        sq_pushinteger(v_, 99);
        ASSERT_EQ(sq_wakeupvm(v_, SQFalse, SQFalse, SQFalse, SQFalse), SQ_OK) << lastError();
        EXPECT_EQ(sq_gettop(v_), 2);
        sq_settop(v_, 0);
        sq_collectgarbage(v_);
    }
    EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
    EXPECT_EQ(gLog.back(), "13");
}

TEST_F(ScriptMachine, MainRunsAgainAfterItsWaitEndsAndSeesRootSlotsWrittenMeanwhile) {
    load("function main() { Log(entityPtr_); Wait(0.1); Log(entityPtr_ + 1) }");
    for (SQInteger id : {10, 20}) {
        sq_pushroottable(v_);
        sq_pushstring(v_, "entityPtr_", -1);
        sq_pushinteger(v_, id);
        sq_newslot(v_, -3, SQFalse);
        sq_pop(v_, 1);
        ASSERT_EQ(callRoot("main"), SQ_OK) << lastError();
        ASSERT_EQ(sq_wakeupvm(v_, SQFalse, SQFalse, SQFalse, SQFalse), SQ_OK) << lastError();
    }
    EXPECT_EQ(gLog, (std::vector<std::string>{"10", "wait", "11", "20", "wait", "21"}));
}

TEST_F(ScriptMachine, SuspendThroughAnotherNativeCallIsRefused) {
    load("function inner() { Wait(1) }\n"
         "function main() { CallThrough(\"inner\") }");
    EXPECT_EQ(callRoot("main"), SQ_ERROR);
    EXPECT_NE(lastError().find("cannot suspend through native calls"), std::string::npos);
    EXPECT_EQ(sq_getvmstate(v_), SQ_VMSTATE_IDLE);
    // Calling a native directly from the host cannot suspend either.
    EXPECT_EQ(callRoot("Wait"), SQ_ERROR);
}

TEST_F(ScriptMachine, WakeUpCanRaiseTheLastErrorInTheScript) {
    load("function main() { try { Wait(1) } catch (e) { Log(e) } }");
    ASSERT_EQ(callRoot("main"), SQ_OK);
    sq_throwerror(v_, "cancelled");
    ASSERT_EQ(sq_wakeupvm(v_, SQFalse, SQFalse, SQFalse, SQTrue), SQ_OK);
    EXPECT_EQ(gLog.back(), "\"cancelled\"");
}

TEST_F(ScriptMachine, StackReadsPastTheTopAreRefused) {
    sq_pushinteger(v_, 1);
    SQInteger n = 5;
    EXPECT_EQ(sq_getinteger(v_, 1, &n), SQ_OK);
    EXPECT_EQ(n, 1);
    for (SQInteger idx : {2, 100, -2, 0, -1000}) {
        n = 5;
        EXPECT_EQ(sq_getinteger(v_, idx, &n), SQ_ERROR) << idx;
        EXPECT_EQ(n, 5);
        EXPECT_EQ(sq_gettype(v_, idx), OT_NULL);
    }
    const SQChar* s = nullptr;
    EXPECT_EQ(sq_getstring(v_, 7, &s), SQ_ERROR);
    EXPECT_EQ(sq_get(v_, 9), SQ_ERROR);
    sq_pop(v_, 50);   // popping more than there is stops at the bottom
    EXPECT_EQ(sq_gettop(v_), 0);
    EXPECT_EQ(sq_call(v_, 1, SQFalse, SQFalse), SQ_ERROR);
}

TEST_F(ScriptMachine, SlotOperationsFollowTheStackProtocol) {
    sq_pushroottable(v_);
    sq_pushstring(v_, "value", -1);
    sq_pushinteger(v_, 4);
    ASSERT_EQ(sq_newslot(v_, -3, SQFalse), SQ_OK);
    EXPECT_EQ(sq_gettop(v_), 1);
    sq_pushstring(v_, "value", -1);
    ASSERT_EQ(sq_get(v_, -2), SQ_OK);
    SQInteger n = 0;
    sq_getinteger(v_, -1, &n);
    EXPECT_EQ(n, 4);
    sq_pop(v_, 1);
    sq_pushstring(v_, "absent", -1);
    EXPECT_EQ(sq_get(v_, -2), SQ_ERROR);
    EXPECT_EQ(sq_gettop(v_), 1);   // the key was popped, nothing pushed
    sq_pushstring(v_, "absent", -1);
    sq_pushinteger(v_, 1);
    EXPECT_EQ(sq_set(v_, -3), SQ_ERROR);   // set needs an existing slot
    EXPECT_EQ(sq_gettop(v_), 1);
}

SQInteger nativeWithOuter(HSQUIRRELVM v) {
    // Stack: this, the argument, then the free variable.
    SQInteger arg = 0, outer = 0;
    sq_getinteger(v, 2, &arg);
    sq_getinteger(v, 3, &outer);
    sq_pushinteger(v, arg * 100 + outer + sq_gettop(v));
    return 1;
}

TEST_F(ScriptMachine, NativeFreeVariablesFollowTheArgumentsAndParamChecksApply) {
    sq_pushroottable(v_);
    sq_pushstring(v_, "WithOuter", -1);
    sq_pushinteger(v_, 7);
    sq_newclosure(v_, nativeWithOuter, 1);
    ASSERT_EQ(sq_setparamscheck(v_, 2, nullptr), SQ_OK);
    sq_newslot(v_, -3, SQFalse);
    sq_pop(v_, 1);
    ASSERT_EQ(sq_gettop(v_), 0);
    EXPECT_EQ(ScriptTest::Run(v_, "return WithOuter(5)").value, "510");
    ScriptTest::Outcome wrong = ScriptTest::Run(v_, "return WithOuter(5, 6)");
    EXPECT_FALSE(wrong.ok);
    EXPECT_NE(wrong.error.find("wrong number of parameters"), std::string::npos);
}

SQInteger hostRandom() { return 12345; }
SQUnsignedInteger gHostSeed = 0;
void hostSeed(SQUnsignedInteger seed) { gHostSeed = seed; }

TEST_F(ScriptMachine, RandomNumbersComeFromTheHostGeneratorWhenSet) {
    sqstd_setrandomsource(hostRandom, hostSeed);
    load("function main() { srand(77); return rand() }");
    std::string value;
    ASSERT_EQ(callRoot("main", &value), SQ_OK);
    sqstd_setrandomsource(nullptr, nullptr);
    EXPECT_EQ(value, "12345");
    EXPECT_EQ(gHostSeed, 77u);

    // The library's own generator is the 15-bit linear congruential one.
    sqstd_srand(1);
    EXPECT_EQ(sqstd_rand(), 41);
    EXPECT_EQ(sqstd_rand(), 18467);
    EXPECT_EQ(sqstd_rand(), 6334);
}

std::string gPrinted;
void collectPrint(HSQUIRRELVM, const SQChar* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    gPrinted += buffer;
}

TEST_F(ScriptMachine, PrintGoesToThePrintFunction) {
    gPrinted.clear();
    sq_setprintfunc(v_, collectPrint, discard);
    ScriptTest::Run(v_, "print(\"hi \" + 3)");
    EXPECT_EQ(gPrinted, "hi 3");
}

}  // namespace
