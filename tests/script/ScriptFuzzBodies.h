// What the script fuzz targets do with one input: compile it as source text, or read it as a
// compiled-closure stream; whatever is accepted also runs, under an instruction budget so
// that a generated endless loop ends. Shared by the libFuzzer targets and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "script/SqVM.h"
#include "script/sqstdmath.h"
#include "script/squirrel.h"

namespace ScriptFuzz {

inline void ignorePrint(HSQUIRRELVM, const SQChar*, ...) {}

inline SQInteger fuzzNative(HSQUIRRELVM v) {
    // Reads past its arguments on purpose, then returns its last argument.
    SQInteger i = 0;
    SQFloat f = 0;
    const SQChar* s = nullptr;
    for (SQInteger k = -3; k <= sq_gettop(v) + 2; ++k) {
        sq_getinteger(v, k, &i);
        sq_getfloat(v, k, &f);
        sq_getstring(v, k, &s);
    }
    return 1;
}

inline SQInteger fuzzWait(HSQUIRRELVM v) { return sq_suspendvm(v); }

inline HSQUIRRELVM openMachine() {
    HSQUIRRELVM v = sq_open(64);
    sq_setprintfunc(v, ignorePrint, ignorePrint);
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    const char* names[] = {"Native", "Wait"};
    SQFUNCTION fns[] = {fuzzNative, fuzzWait};
    for (int k = 0; k < 2; ++k) {
        sq_pushstring(v, names[k], -1);
        sq_newclosure(v, fns[k], 0);
        sq_newslot(v, -3, SQFalse);
    }
    sq_pop(v, 1);
    Sq::SetInstructionBudget(v, 20000);
    return v;
}

// Runs the closure on top, then "main" if the top level made one, waking it up when it
// suspends.
inline void runTop(HSQUIRRELVM v) {
    sq_pushroottable(v);
    sq_call(v, 1, SQTrue, SQFalse);
    sq_settop(v, 0);
    sq_pushroottable(v);
    sq_pushstring(v, "main", -1);
    if (SQ_SUCCEEDED(sq_get(v, -2))) {
        sq_pushroottable(v);
        sq_call(v, 1, SQTrue, SQFalse);
        for (int k = 0; k < 3 && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED; ++k) {
            sq_wakeupvm(v, SQFalse, SQTrue, SQFalse, k == 2);
        }
    }
    sq_settop(v, 0);
    sq_collectgarbage(v);
}

inline void FuzzScriptSource(const uint8_t* data, size_t size) {
    HSQUIRRELVM v = openMachine();
    if (SQ_SUCCEEDED(sq_compilebuffer(v, reinterpret_cast<const char*>(data), SQInteger(size), "fuzz", SQFalse))) {
        runTop(v);
    }
    sq_close(v);
}

struct ByteCursor {
    const uint8_t* data;
    size_t size, pos;
};

inline SQInteger readBytes(SQUserPointer up, SQUserPointer dest, SQInteger size) {
    auto* c = static_cast<ByteCursor*>(up);
    size_t n = size_t(size) < c->size - c->pos ? size_t(size) : c->size - c->pos;
    std::memcpy(dest, c->data + c->pos, n);
    c->pos += n;
    return SQInteger(n);
}

inline void FuzzClosureStream(const uint8_t* data, size_t size) {
    HSQUIRRELVM v = openMachine();
    ByteCursor cursor{data, size, 0};
    if (SQ_SUCCEEDED(sq_readclosure(v, readBytes, &cursor))) {
        runTop(v);
    }
    sq_close(v);
}

}  // namespace ScriptFuzz
