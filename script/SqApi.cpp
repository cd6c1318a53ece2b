// The C API: every entry point catches the library's internal errors, so none escapes
// into the host.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "script/SqCompiler.h"
#include "script/SqVM.h"
#include "script/squirrel.h"

using namespace Sq;

namespace {

constexpr size_t kMaxSourceSize = 64u << 20;

// The absolute stack index of an API index, or -1 when it names no value.
int64_t absIndex(SQVM* v, SQInteger idx) {
    if (idx > 0) {
        const int64_t a = int64_t(v->apiBase) + idx - 1;
        return a < int64_t(v->top) ? a : -1;
    }
    if (idx < 0) {
        const int64_t a = int64_t(v->top) + idx;
        return a >= int64_t(v->apiBase) ? a : -1;
    }
    return -1;
}

const Value* at(SQVM* v, SQInteger idx) {
    const int64_t a = absIndex(v, idx);
    return a < 0 ? nullptr : &v->stack[size_t(a)];
}

SQRESULT badIndex(SQVM* v, SQInteger idx) {
    char text[96];
    std::snprintf(text, sizeof text, "invalid stack index %d", idx);
    SetError(v, text);
    return SQ_ERROR;
}

SQRESULT wrongType(SQVM* v, const Value& got, const char* wanted) {
    char text[96];
    std::snprintf(text, sizeof text, "%s expected, got %s", wanted, TypeName(got.type));
    SetError(v, text);
    return SQ_ERROR;
}

// Runs f, turning a raised script error into SQ_ERROR.
template <typename F>
SQRESULT guarded(SQVM* v, F&& f) {
    try {
        return f();
    } catch (const ScriptError&) {
        return SQ_ERROR;
    } catch (const std::bad_alloc&) {
        v->lastError = v->outOfMemory;
        return SQ_ERROR;
    }
}

// Pops a key and a value (value on top) and stores them into the object at idx with store.
template <typename F>
SQRESULT storeSlot(SQVM* v, SQInteger idx, F&& store) {
    const Value* obj = at(v, idx);
    if (!obj || v->top - v->apiBase < 2) {
        return badIndex(v, idx);
    }
    const Value target = *obj;
    const Value key = v->stack[v->top - 2];
    const Value val = v->stack[v->top - 1];
    v->top -= 2;
    return guarded(v, [&] {
        store(target, key, val);
        return SQ_OK;
    });
}

void pushValue(SQVM* v, Value value) {
    try {
        Push(v, value);
    } catch (const ScriptError&) {
        // The stack limit is reached; the value is dropped and the last error says why.
    }
}

int32_t truncateToInt(float f) {
    if (std::isnan(f)) {
        return 0;
    }
    if (f >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (f < -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(f);
}

void reportCompileError(SQVM* v, const CompileError& err, const char* source) {
    if (v->compilerErrorFunc) {
        v->compilerErrorFunc(v, err.message.c_str(), source, err.line, err.column);
    } else if (v->errorFunc) {
        v->errorFunc(v, "%s:%d:%d: error: %s\n", source, err.line, err.column, err.message.c_str());
    }
}

}  // namespace

namespace Sq {

void ReportError(SQVM* vm) {
    if (!vm->errorFunc) {
        return;
    }
    std::string text = ToText(vm, vm->lastError);
    if (vm->errorPositioned) {
        vm->errorFunc(vm, "%s:%d: error: %s\n", vm->errorSource.c_str(), vm->errorLine, text.c_str());
    } else {
        vm->errorFunc(vm, "error: %s\n", text.c_str());
    }
}

int32_t ToInteger(float f) { return truncateToInt(f); }
}  // namespace Sq

extern "C" {

HSQUIRRELVM sq_open(SQInteger initialstacksize) {
    if (initialstacksize <= 0) {
        return nullptr;
    }
    SQVM* v = new SQVM();
    v->stack.resize(size_t(initialstacksize) < kMaxStack ? size_t(initialstacksize) : kMaxStack);
    v->root = NewTable(v);
    v->outOfMemory = StrValue(v, "out of memory");
    RegisterBaseLib(v);
    return v;
}

void sq_close(HSQUIRRELVM v) {
    if (!v) {
        return;
    }
    FreeAll(v);
    delete v;
}

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc) {
    v->printFunc = printfunc;
    v->errorFunc = errfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->printFunc; }
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v) { return v->errorFunc; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->compilerErrorFunc = f; }

SQInteger sq_getvmstate(HSQUIRRELVM v) {
    if (v->hasSuspended) {
        return SQ_VMSTATE_SUSPENDED;
    }
    return v->executeDepth > 0 || v->nativeDepth > 0 ? SQ_VMSTATE_RUNNING : SQ_VMSTATE_IDLE;
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror) {
    if (!s) {
        return sq_throwerror(v, "no source text");
    }
    const size_t length = size < 0 ? std::strlen(s) : size_t(size);
    if (length > kMaxSourceSize) {
        return sq_throwerror(v, "source text too large");
    }
    const char* source = sourcename ? sourcename : "";
    CompileError err;
    Proto* p = nullptr;
    try {
        p = Compile(v, std::string_view(s, length), source, err);
    } catch (const std::bad_alloc&) {
        err.message = "out of memory";
    }
    if (!p) {
        SetError(v, err.message.c_str());
        v->errorSource = source;
        v->errorLine = err.line;
        v->errorColumn = err.column;
        v->errorPositioned = true;
        if (raiseerror) {
            reportCompileError(v, err, source);
        }
        return SQ_ERROR;
    }
    return guarded(v, [&] {
        Push(v, Value::Object(T::Closure, NewClosure(v, p)));
        return SQ_OK;
    });
}

SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar* sourcename,
                    SQBool raiseerror) {
    std::string text;
    for (;;) {
        SQInteger c = read(p);
        if (c == 0) {
            break;
        }
        if (text.size() >= kMaxSourceSize) {
            return sq_throwerror(v, "source text too large");
        }
        text.push_back(char(c));
    }
    return sq_compilebuffer(v, text.data(), SQInteger(text.size()), sourcename, raiseerror);
}

SQInteger sq_gettop(HSQUIRRELVM v) { return SQInteger(v->top - v->apiBase); }

void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
    if (newtop < 0) {
        newtop = 0;
    }
    const uint64_t target = uint64_t(v->apiBase) + uint64_t(newtop);
    if (target > v->top) {
        try {
            EnsureStack(v, uint32_t(target > kMaxStack ? kMaxStack + 1 : target));
        } catch (const ScriptError&) {
            return;
        }
        for (uint32_t k = v->top; k < target; ++k) {
            v->stack[k] = Value();
        }
    }
    v->top = uint32_t(target);
}

void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) {
    if (nelemstopop <= 0) {
        return;
    }
    const uint32_t available = v->top - v->apiBase;
    v->top -= uint32_t(nelemstopop) < available ? uint32_t(nelemstopop) : available;
}

void sq_poptop(HSQUIRRELVM v) { sq_pop(v, 1); }

void sq_remove(HSQUIRRELVM v, SQInteger idx) {
    const int64_t a = absIndex(v, idx);
    if (a < 0) {
        return;
    }
    std::copy(v->stack.begin() + a + 1, v->stack.begin() + v->top, v->stack.begin() + a);
    --v->top;
}

void sq_push(HSQUIRRELVM v, SQInteger idx) {
    const Value* p = at(v, idx);
    if (p) {
        Value copy = *p;
        pushValue(v, copy);
    }
}

SQInteger sq_cmp(HSQUIRRELVM v) {
    const Value* a = at(v, -2);
    const Value* b = at(v, -1);
    if (!a || !b) {
        return 0;
    }
    try {
        return Compare(v, *a, *b);
    } catch (const ScriptError&) {
        return 0;
    }
}

void sq_pushroottable(HSQUIRRELVM v) { pushValue(v, Value::Object(T::Table, v->root)); }

void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len) {
    if (!s) {
        pushValue(v, Value());
        return;
    }
    const size_t n = len < 0 ? std::strlen(s) : size_t(len);
    pushValue(v, StrValue(v, std::string_view(s, n)));
}

void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { pushValue(v, Value::Int(n)); }
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { pushValue(v, Value::Flt(f)); }
void sq_pushbool(HSQUIRRELVM v, SQBool b) { pushValue(v, Value::Bool(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { pushValue(v, Value::Ptr(p)); }
void sq_pushnull(HSQUIRRELVM v) { pushValue(v, Value()); }
void sq_newtable(HSQUIRRELVM v) { pushValue(v, Value::Object(T::Table, NewTable(v))); }

void sq_newarray(HSQUIRRELVM v, SQInteger size) {
    const size_t n = size > 0 ? size_t(size) : 0;
    if (n > kMaxStack * 16u) {
        SetError(v, "array too large");
        return;
    }
    pushValue(v, Value::Object(T::Array, NewArray(v, n)));
}

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
    const Value* arr = at(v, idx);
    if (!arr || v->top - v->apiBase < 1) {
        return badIndex(v, idx);
    }
    if (arr->type != T::Array) {
        return wrongType(v, *arr, "array");
    }
    arr->a->items.push_back(v->stack[v->top - 1]);
    --v->top;
    return SQ_OK;
}

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
    NativeClosure* nc = NewNative(v, func, nullptr);
    const uint32_t available = v->top - v->apiBase;
    const uint32_t n = nfreevars < available ? nfreevars : available;
    nc->outers.assign(v->stack.begin() + (v->top - n), v->stack.begin() + v->top);
    v->top -= n;
    pushValue(v, Value::Object(T::NativeClosure, nc));
}

SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar*) {
    const Value* top = at(v, -1);
    if (!top || top->type != T::NativeClosure) {
        return sq_throwerror(v, "native closure expected");
    }
    top->nc->nparamscheck = nparamscheck;
    return SQ_OK;
}

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) {
    const Value* p = at(v, idx);
    return p ? ApiType(p->type) : OT_NULL;
}

SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i) {
    const Value* p = at(v, idx);
    if (!p) {
        return badIndex(v, idx);
    }
    if (p->type == T::Integer) {
        *i = p->i;
        return SQ_OK;
    }
    if (p->type == T::Float) {
        *i = truncateToInt(p->f);
        return SQ_OK;
    }
    return wrongType(v, *p, "integer");
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f) {
    const Value* p = at(v, idx);
    if (!p) {
        return badIndex(v, idx);
    }
    if (p->IsNumber()) {
        *f = p->AsFloat();
        return SQ_OK;
    }
    return wrongType(v, *p, "float");
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
    const Value* p = at(v, idx);
    if (!p) {
        return badIndex(v, idx);
    }
    if (p->type == T::Bool) {
        *b = p->b ? SQTrue : SQFalse;
        return SQ_OK;
    }
    return wrongType(v, *p, "bool");
}

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c) {
    const Value* p = at(v, idx);
    if (!p) {
        return badIndex(v, idx);
    }
    if (p->type == T::String) {
        *c = p->s->text.c_str();
        return SQ_OK;
    }
    return wrongType(v, *p, "string");
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p) {
    const Value* val = at(v, idx);
    if (!val) {
        return badIndex(v, idx);
    }
    if (val->type == T::UserPointer) {
        *p = val->p;
        return SQ_OK;
    }
    return wrongType(v, *val, "userpointer");
}

SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
    const Value* p = at(v, idx);
    if (!p) {
        return badIndex(v, idx);
    }
    switch (p->type) {
    case T::String: return SQInteger(p->s->text.size());
    case T::Table: return SQInteger(p->t->count);
    case T::Array: return SQInteger(p->a->items.size());
    default: return wrongType(v, *p, "string, table or array");
    }
}

SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx) {
    const Value* p = at(v, idx);
    if (!p) {
        return badIndex(v, idx);
    }
    Value copy = *p;
    return guarded(v, [&] {
        Push(v, ToStringValue(v, copy));
        return SQ_OK;
    });
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool) {
    return storeSlot(v, idx, [v](const Value& target, const Value& key, const Value& val) {
        NewSlot(v, target, key, val);
    });
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
    return storeSlot(v, idx, [v](const Value& target, const Value& key, const Value& val) {
        SetSlot(v, target, key, val);
    });
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
    return storeSlot(v, idx, [v](const Value& target, const Value& key, const Value& val) {
        if (target.type == T::Table) {
            NewSlot(v, target, key, val);
        } else {
            SetSlot(v, target, key, val);
        }
    });
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
    const Value* obj = at(v, idx);
    if (!obj || v->top - v->apiBase < 1) {
        return badIndex(v, idx);
    }
    const Value target = *obj;
    const Value key = v->stack[--v->top];
    return guarded(v, [&] {
        Push(v, GetSlot(v, target, key));
        return SQ_OK;
    });
}

SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
    const Value* obj = at(v, idx);
    if (!obj || v->top - v->apiBase < 1) {
        return badIndex(v, idx);
    }
    const Value target = *obj;
    const Value key = v->stack[--v->top];
    return guarded(v, [&] {
        if (target.type == T::Table) {
            const Value* found = target.t->Find(key);
            if (!found) {
                Raise(v, "the index '%s' does not exist", KeyText(v, key).c_str());
            }
            Push(v, *found);
        } else {
            Push(v, GetSlot(v, target, key));
        }
        return SQ_OK;
    });
}

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    const Value* obj = at(v, idx);
    if (!obj || v->top - v->apiBase < 1) {
        return badIndex(v, idx);
    }
    const Value target = *obj;
    const Value key = v->stack[--v->top];
    return guarded(v, [&] {
        Value removed = DeleteSlot(v, target, key);
        if (pushval) {
            Push(v, removed);
        }
        return SQ_OK;
    });
}

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
    if (v->hasSuspended) {
        return sq_throwerror(v, "cannot call a suspended vm");
    }
    if (params < 1 || int64_t(v->top) - int64_t(v->apiBase) < int64_t(params) + 1) {
        return sq_throwerror(v, "not enough values on the stack for the call");
    }
    const uint32_t funcSlot = v->top - uint32_t(params) - 1;
    v->errorPositioned = false;
    try {
        Value result;
        Exec r = CallValue(v, funcSlot, uint32_t(params), result);
        v->top = funcSlot + 1;
        if (retval) {
            Push(v, r == Exec::Suspended ? Value() : result);
        }
        return SQ_OK;
    } catch (const std::bad_alloc&) {
        v->lastError = v->outOfMemory;
        v->top = funcSlot + 1;
        return SQ_ERROR;
    } catch (const ScriptError&) {
        v->top = funcSlot + 1;
        if (raiseerror) {
            ReportError(v);
        }
        return SQ_ERROR;
    }
}

SQRESULT sq_suspendvm(HSQUIRRELVM v) {
    if (v->hasSuspended) {
        return sq_throwerror(v, "cannot suspend an already suspended vm");
    }
    if (!v->suspendable) {
        return sq_throwerror(v, "cannot suspend through native calls");
    }
    v->suspendRequested = true;
    return SQ_SUSPEND_FLAG;
}

SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror) {
    if (!v->hasSuspended) {
        return sq_throwerror(v, "cannot resume a vm that is not running any code");
    }
    Value callResult;
    if (resumedret && v->top > v->apiBase) {
        callResult = v->stack[--v->top];
    }
    const uint32_t h = v->top;
    try {
        RestoreSuspended(v, callResult);
    } catch (const ScriptError&) {
        return SQ_ERROR;
    }
    v->errorPositioned = false;
    try {
        Value result;
        Exec r = Resume(v, result, throwerror != 0);
        v->top = h;
        if (retval) {
            Push(v, r == Exec::Suspended ? Value() : result);
        }
        return SQ_OK;
    } catch (const std::bad_alloc&) {
        v->lastError = v->outOfMemory;
        v->top = h;
        return SQ_ERROR;
    } catch (const ScriptError&) {
        v->top = h;
        if (raiseerror) {
            ReportError(v);
        }
        return SQ_ERROR;
    }
}

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err) {
    SetError(v, err ? err : "");
    return SQ_ERROR;
}

void sq_getlasterror(HSQUIRRELVM v) { pushValue(v, v->lastError); }
void sq_reseterror(HSQUIRRELVM v) { v->lastError = Value(); }

void sq_getlasterrorpos(HSQUIRRELVM v, const SQChar** source, SQInteger* line, SQInteger* column) {
    const bool known = v->errorPositioned;
    if (source) {
        *source = known ? v->errorSource.c_str() : "";
    }
    if (line) {
        *line = known ? v->errorLine : 0;
    }
    if (column) {
        *column = known ? v->errorColumn : 0;
    }
}

SQInteger sq_collectgarbage(HSQUIRRELVM v) {
    const size_t before = v->objectCount;
    CollectGarbage(v);
    return SQInteger(before - v->objectCount);
}

}  // extern "C"
