// The C API of the script language: virtual machines, their value stacks, compiling and
// running scripts, natives, compiled-closure streams, suspending and resuming.
// A machine is used by one thread at a time; machines share nothing, so different threads
// may run different machines at once.
//
// Stack indices: positive indices count from the bottom of the current frame (1 is the
// first value: inside a native, its `this`), negative ones from the top (-1 is the top).
// An index that names no value makes the call fail (SQ_ERROR, with a last error), never
// read or write outside the stack.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t SQInteger;
typedef uint32_t SQUnsignedInteger;
typedef int32_t SQInt32;
typedef uint32_t SQUnsignedInteger32;
typedef float SQFloat;
typedef uint32_t SQBool;
typedef SQInteger SQRESULT;
typedef char SQChar;
typedef void* SQUserPointer;
typedef uint32_t SQHash;

#define SQTrue 1
#define SQFalse 0
#define SQ_OK 0
#define SQ_ERROR (-1)
#define SQ_FAILED(res) ((res) < 0)
#define SQ_SUCCEEDED(res) ((res) >= 0)
#define _SC(a) a

// The value a native returns (through sq_suspendvm) to suspend the machine.
#define SQ_SUSPEND_FLAG (-666)

// Machine states reported by sq_getvmstate.
#define SQ_VMSTATE_IDLE 0
#define SQ_VMSTATE_RUNNING 1
#define SQ_VMSTATE_SUSPENDED 2

// The first 16 bits of a compiled-closure stream.
#define SQ_BYTECODE_STREAM_TAG 0xFAFA

typedef enum tagSQObjectType {
    OT_NULL = 0x00000001,
    OT_INTEGER = 0x00000002,
    OT_FLOAT = 0x00000004,
    OT_BOOL = 0x00000008,
    OT_STRING = 0x00000010,
    OT_TABLE = 0x00000020,
    OT_ARRAY = 0x00000040,
    OT_USERDATA = 0x00000080,
    OT_CLOSURE = 0x00000100,
    OT_NATIVECLOSURE = 0x00000200,
    OT_GENERATOR = 0x00000400,
    OT_USERPOINTER = 0x00000800,
    OT_THREAD = 0x00001000,
    OT_FUNCPROTO = 0x00002000,
    OT_CLASS = 0x00004000,
    OT_INSTANCE = 0x00008000,
    OT_WEAKREF = 0x00010000,
} SQObjectType;

struct SQVM;
typedef struct SQVM* HSQUIRRELVM;

// A native: receives the machine; returns 1 when the value on top of its stack is its
// result, 0 for none, a negative value for an error (see sq_throwerror), or the result of
// sq_suspendvm.
typedef SQInteger (*SQFUNCTION)(HSQUIRRELVM);
typedef void (*SQPRINTFUNCTION)(HSQUIRRELVM, const SQChar*, ...);
typedef void (*SQCOMPILERERROR)(HSQUIRRELVM, const SQChar* desc, const SQChar* source,
                                SQInteger line, SQInteger column);
// Stream callbacks: copy up to size bytes; return the number of bytes moved (less means
// the stream ended or failed).
typedef SQInteger (*SQWRITEFUNC)(SQUserPointer, SQUserPointer, SQInteger);
typedef SQInteger (*SQREADFUNC)(SQUserPointer, SQUserPointer, SQInteger);
// Source reader for sq_compile: the next character, 0 at the end.
typedef SQInteger (*SQLEXREADFUNC)(SQUserPointer);

extern "C" {

// Machine life.
// A new machine with an empty root table and the base functions (print, error, assert,
// array, type, getroottable); null when the stack size is not positive.
HSQUIRRELVM sq_open(SQInteger initialstacksize);
// Frees the machine and every value it holds; null is ignored.
void sq_close(HSQUIRRELVM v);
// Where print() and error reports go; null functions discard them.
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc);
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v);
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v);
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f);
SQInteger sq_getvmstate(HSQUIRRELVM v);

// Compiling. Both push the compiled top level as a closure, or fail with the message as
// the last error (and, with raiseerror, report it to the compiler error handler or the
// error function).
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar* sourcename,
                    SQBool raiseerror);
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror);

// Stack.
SQInteger sq_gettop(HSQUIRRELVM v);
// Grows with nulls or shrinks to newtop; a negative top is taken as 0.
void sq_settop(HSQUIRRELVM v, SQInteger newtop);
// Pops up to nelemstopop values; never below the frame's bottom.
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop);
void sq_poptop(HSQUIRRELVM v);
void sq_remove(HSQUIRRELVM v, SQInteger idx);
void sq_push(HSQUIRRELVM v, SQInteger idx);
SQInteger sq_cmp(HSQUIRRELVM v);

void sq_pushroottable(HSQUIRRELVM v);
// len < 0 takes the text up to its terminating zero; a null text pushes null.
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len);
void sq_pushinteger(HSQUIRRELVM v, SQInteger n);
void sq_pushfloat(HSQUIRRELVM v, SQFloat f);
void sq_pushbool(HSQUIRRELVM v, SQBool b);
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p);
void sq_pushnull(HSQUIRRELVM v);
void sq_newtable(HSQUIRRELVM v);
void sq_newarray(HSQUIRRELVM v, SQInteger size);
// Pops a value and appends it to the array at idx.
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx);
// Pops nfreevars values and pushes a native closure of func that holds them; when called,
// the free variables follow the arguments on its stack.
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars);
// The number of arguments a native accepts, `this` included: n > 0 exactly n, n < 0 at
// least -n, 0 any. The type mask is accepted and not checked.
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask);

// Typed reads; each fails (leaving the target unchanged) when the index names no value or
// a value of another type. sq_getinteger also takes a float (truncated), sq_getfloat an
// integer (converted).
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i);
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f);
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b);
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c);
SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p);
// Length of a string, table or array; -1 with an error for other values.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx);
// Pushes the value at idx converted to a string.
SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx);

// Slots. sq_newslot and sq_set pop a key and a value (value on top), sq_get pops a key and
// pushes the value; on failure the key (and value) are popped and nothing is pushed.
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx);
// Pops a key; removes that slot of the table at idx, pushing its value when pushval is set.
SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval);

// Calls the closure below the params values on top (the first of them is `this`). Pops the
// params; with retval pushes the result. The closure stays. When the called code suspends,
// the call returns SQ_OK at once (a null result) and sq_wakeupvm continues it. Calling a
// suspended machine fails.
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror);
// For a native: returns the suspend flag (return it) or an error when this call cannot
// suspend (called through another native call, or already suspended).
SQRESULT sq_suspendvm(HSQUIRRELVM v);
// Resumes a suspended machine after the suspending native call. With resumedret the value
// on top becomes that call's result (popped); with retval the result of the resumed call is
// pushed when it ends; with throwerror the last error is raised at the suspension point.
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror,
                     SQBool throwerror);

// Errors.
// Sets the last error to the text; returns SQ_ERROR so a native can `return sq_throwerror(...)`.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err);
// Pushes the last error (null when there is none).
void sq_getlasterror(HSQUIRRELVM v);
void sq_reseterror(HSQUIRRELVM v);
// Where the last error arose: the script's source name and line (0 and an empty name when
// unknown). Compile errors report their column too; others report 0.
void sq_getlasterrorpos(HSQUIRRELVM v, const SQChar** source, SQInteger* line, SQInteger* column);

// Compiled closures (stream format described in script/ClosureStream.h).
// Writes the closure on top; fails for a native closure or a short write.
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up);
// Reads and validates a whole stream, then pushes its closure; a bad stream fails with a
// message and pushes nothing.
SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up);

// Frees unreachable values now; returns how many objects were freed.
SQInteger sq_collectgarbage(HSQUIRRELVM v);

}  // extern "C"
