// The interpreter: script frames run in one loop (a script calling a script does not recurse
// on the native stack); natives and host calls nest, bounded by kMaxNativeDepth.
#include <cmath>
#include <new>

#include "script/SqOpcodes.h"
#include "script/SqVM.h"

namespace Sq {

namespace {

// The open list runs from the highest stack address to the lowest, the order findUpval keeps, so
// the loop can stop at the first entry below level. A closure reads a captured variable through v,
// so it sees no difference once v points at the upvalue's own copy.
void closeUpvals(SQVM* vm, uint32_t level) {
    Value* limit = vm->stack.data() + level;
    while (vm->openUpvals && vm->openUpvals->v >= limit) {
        Upval* u = vm->openUpvals;
        // The value has to be copied before v is redirected on the next line; the other way round,
        // closed would be assigned to itself and the variable lost.
        u->closed = *u->v;
        u->v = &u->closed;
        vm->openUpvals = u->nextOpen;
        u->nextOpen = nullptr;
    }
}

// Two closures that capture the same register must share one upvalue, so an existing entry is
// returned when there is one. A new entry goes where it keeps the descending order: with slots 9
// and 5 open, a request for 7 walks past 9, stops at 5 and links in between.
Upval* findUpval(SQVM* vm, Value* slot) {
    Upval** link = &vm->openUpvals;
    while (*link && (*link)->v > slot) {
        link = &(*link)->nextOpen;
    }
    if (*link && (*link)->v == slot) {
        return *link;
    }
    Upval* u = NewUpval(vm);
    u->v = slot;
    u->nextOpen = *link;
    *link = u;
    return u;
}

// Sets up a script frame for cl with nargs arguments at stack[base...] (the first is this).
// The frame is pushed last, so a failure leaves the frames as they were. Registers past the
// arguments are not cleared: the compiler writes every register before reading it, and a
// stale value is still a live value (the collector marks the whole stack).
__attribute__((noinline)) void pushFrameSlow(SQVM* vm, Closure* cl, uint32_t base, uint32_t nargs,
                                             uint32_t resultSlot, bool entry) {
    const Proto* p = cl->proto;
    const uint32_t nparams = p->nparams;
    // Parameters with defaults come last. With nparams 3 and ndefaults 1, required is 2, so a call
    // with 2 arguments passes this check and one with 1 argument raises.
    const uint32_t required = nparams - p->ndefaults;
    if (nargs < required || (!p->varargs && nargs > nparams)) {
        Raise(vm, "wrong number of parameters");
    }
    if (vm->frames.size() >= kMaxFrames) {
        Raise(vm, "stack overflow (too many nested calls)");
    }
    EnsureStack(vm, base + p->stackSize + kNativeReserve);
    // R is a raw pointer into the stack, so it is taken after EnsureStack has made room, not
    // before.
    Value* R = vm->stack.data() + base;
    if (nargs < nparams) {
        for (uint32_t k = nargs; k < nparams; ++k) {
            // Here k is at least nargs, which is at least required, so the unsigned subtraction
            // cannot wrap. With nparams 3, required 2 and nargs 2, register 2 gets defaults[0].
            R[k] = cl->defaults[k - required];
        }
    }
    if (p->varargs) {
        // Surplus arguments move into an array that then takes the register of the first of them,
        // so they are copied out before it is written. With nparams 2 and nargs 5, R[2] to R[4]
        // become items 0 to 2 and R[2] becomes the array. Without a surplus the array is empty,
        // but it is still created.
        uint32_t extra = nargs > nparams ? nargs - nparams : 0;
        Array* va = NewArray(vm, extra);
        for (uint32_t k = 0; k < extra; ++k) {
            va->items[k] = R[nparams + k];
        }
        R[nparams] = Value::Object(T::Array, va);
    }
    vm->frames.push_back(Frame{cl, p->code.data(), base, resultSlot, entry});
    vm->top = base + p->stackSize;
}

// The common call: exact argument count, room on the stack and in the frames. Returns the
// pushed frame, or null when the call needs pushFrameSlow.
__attribute__((always_inline)) inline Frame* pushFrameFast(SQVM* vm, Closure* cl, uint32_t base, uint32_t nargs,
                                                           uint32_t resultSlot, bool entry) {
    const Proto* p = cl->proto;
    // Calls that need defaults filled in or a varargs array built fail this test and take the slow
    // path. The arguments stay where the caller put them, and top moves only after the frame is
    // in, so pushFrameSlow can start over from the same state.
    if (nargs != p->nparams || p->varargs || base + p->stackSize + kNativeReserve > vm->stack.size()) {
        return nullptr;
    }
    Frame* f = vm->frames.PushIfRoom(Frame{cl, p->code.data(), base, resultSlot, entry});
    if (f) {
        vm->top = base + p->stackSize;
    }
    return f;
}

inline void pushFrame(SQVM* vm, Closure* cl, uint32_t base, uint32_t nargs, uint32_t resultSlot, bool entry) {
    if (!pushFrameFast(vm, cl, base, nargs, resultSlot, entry)) {
        pushFrameSlow(vm, cl, base, nargs, resultSlot, entry);
    }
}

// Puts back the caller's view of the stack when a native ends, also when it ends by an exception.
// A native can call back into the VM, and such a nested call sets apiBase, top and suspendable for
// itself.
struct NativeScope {
    SQVM* vm;
    uint32_t apiBase, top;
    bool suspendable;
    NativeScope(SQVM* v) : vm(v), apiBase(v->apiBase), top(v->top), suspendable(v->suspendable) { ++vm->nativeDepth; }
    ~NativeScope() {
        --vm->nativeDepth;
        vm->apiBase = apiBase;
        vm->top = top;
        vm->suspendable = suspendable;
    }
};

// Calls a native with nargs arguments at stack[base...]. Returns false when it suspended.
bool callNative(SQVM* vm, NativeClosure* nc, uint32_t base, uint32_t nargs, bool maySuspend, Value& result) {
    if (vm->nativeDepth >= kMaxNativeDepth) {
        Raise(vm, "native stack overflow");
    }
    // A positive nparamscheck demands that exact count, a negative one sets a minimum, and zero
    // accepts any count. With 2, exactly 2 arguments pass; with -2, 2 or more do.
    const int32_t check = nc->nparamscheck;
    if ((check > 0 && int32_t(nargs) != check) || (check < 0 && int32_t(nargs) < -check)) {
        Raise(vm, "wrong number of parameters");
    }
    NativeScope scope(vm);
    EnsureStack(vm, base + nargs + uint32_t(nc->outers.size()) + kNativeReserve);
    vm->top = base + nargs;
    // The native's captured values follow its arguments. With base 10, 2 arguments and one
    // captured value, the arguments sit in slots 10 and 11, the captured value in 12, and top is
    // 13 when the native starts.
    for (const Value& o : nc->outers) {
        vm->stack[vm->top++] = o;
    }
    vm->apiBase = base;
    vm->suspendable = maySuspend;
    // The request flag and the last error are cleared first, so that what is found after the call
    // was set during it and is not left over from an earlier one.
    vm->suspendRequested = false;
    vm->lastError = Value();
    const SQInteger r = nc->fn(vm);
    // Suspension needs the special return code, an actual request and a caller that permits it. If
    // one is missing, the code is handled below like any other return value.
    if (r == SQ_SUSPEND_FLAG && vm->suspendRequested && maySuspend) {
        vm->suspendRequested = false;
        result = Value();
        return false;
    }
    vm->suspendRequested = false;
    if (r < 0) {
        // A native may report failure without setting an error; it then gets a generic message, so
        // that a handler does not receive null. The error already sits in lastError, which is why
        // the exception carries nothing.
        if (vm->lastError.IsNull()) {
            SetError(vm, "native function failed");
        }
        throw ScriptError{};
    }
    // A positive return hands over the topmost stack value. Zero, or a stack popped down to base,
    // gives null. This is read while scope is still alive, because its destructor resets top.
    result = (r > 0 && vm->top > base) ? vm->stack[vm->top - 1] : Value();
    return true;
}

// Moves the running script (frames from entryIndex up) aside after a native suspended it
// in the call at register a of the top frame.
void suspendRun(SQVM* vm, uint32_t entryIndex, uint32_t a) {
    // Everything saved here is stored relative to segBase or entryIndex, so that RestoreSuspended
    // can put the run back at another stack height and above a different number of frames.
    SuspendedRun& s = vm->suspended;
    const Frame& topFrame = vm->frames.back();
    const uint32_t segBase = vm->frames[entryIndex].base;
    const uint32_t segEnd = topFrame.base + topFrame.closure->proto->stackSize;
    s.values.assign(vm->stack.begin() + segBase, vm->stack.begin() + segEnd);
    // This is the register that held the called function and will receive the call's result. With
    // segBase 20, a top frame at 30 and a equal to 4, the saved slot is 14; restored at height 50
    // it becomes 64.
    s.resultSlot = topFrame.base + a - segBase;
    s.frames.clear();
    for (size_t k = entryIndex; k < vm->frames.size(); ++k) {
        Frame f = vm->frames[k];
        f.base -= segBase;
        // The entry frame hands its value back through execute's result and has no caller
        // register. CallValue gives it slot 0, from which subtracting segBase would wrap.
        f.resultSlot = f.entry ? 0 : f.resultSlot - segBase;
        s.frames.push_back(f);
    }
    s.traps.clear();
    while (!vm->traps.empty() && vm->traps.back().frameIndex >= entryIndex) {
        Trap t = vm->traps.back();
        vm->traps.pop_back();
        t.frameIndex -= entryIndex;
        t.reg -= segBase;
        // Traps come off the back, innermost first. Inserting at the front restores their original
        // order, so the innermost is again last when they are pushed back.
        s.traps.insert(s.traps.begin(), t);
    }
    Value* segStart = vm->stack.data() + segBase;
    Upval* moved = nullptr;
    Upval** tail = &moved;
    // Upvalues that point into the saved segment now follow it into s.values, so closures that
    // outlive the suspension still share the variable with the suspended frames. Appending at the
    // tail keeps the descending order that closeUpvals and findUpval depend on.
    while (vm->openUpvals && vm->openUpvals->v >= segStart) {
        Upval* u = vm->openUpvals;
        vm->openUpvals = u->nextOpen;
        u->v = s.values.data() + (u->v - segStart);
        u->nextOpen = nullptr;
        *tail = u;
        tail = &u->nextOpen;
    }
    s.open = moved;
    // The frames are dropped after topFrame and the loops above have finished reading them. Top
    // falls to where the entry frame's registers began.
    vm->frames.resize(entryIndex);
    vm->top = segBase;
    vm->hasSuspended = true;
}

Exec execute(SQVM* vm, uint32_t entryIndex, Value& result, bool throwFirst);

}  // namespace

// Puts the saved run on top of the current stack and adds the new height to each relative
// position. It runs nothing itself; Resume continues the frames placed here.
void RestoreSuspended(SQVM* vm, const Value& callResult) {
    SuspendedRun& s = vm->suspended;
    const uint32_t h = vm->top;
    EnsureStack(vm, h + uint32_t(s.values.size()) + kNativeReserve);
    std::copy(s.values.begin(), s.values.end(), vm->stack.begin() + h);
    const uint32_t frameBase = uint32_t(vm->frames.size());
    for (Frame f : s.frames) {
        f.base += h;
        f.resultSlot += h;
        vm->frames.push_back(f);
    }
    for (Trap t : s.traps) {
        t.frameIndex += frameBase;
        t.reg += h;
        vm->traps.push_back(t);
    }
    Value* newStart = vm->stack.data() + h;
    Upval* chain = s.open;
    if (chain) {
        Upval* last = chain;
        for (Upval* u = chain; u; u = u->nextOpen) {
            // The offset within s.values is carried over to the new stack position. This must
            // happen before s.values is cleared below, while both pointers still refer to the same
            // buffer.
            u->v = newStart + (u->v - s.values.data());
            last = u;
        }
        // The restored slots lie at or above h, higher than those in use below it. Putting the
        // whole chain in front of the existing list therefore keeps the descending order.
        last->nextOpen = vm->openUpvals;
        vm->openUpvals = chain;
    }
    // Written after the segment is copied back, since the copy covers this slot too. To the script
    // it looks as if the suspended call had just returned callResult.
    vm->stack[h + s.resultSlot] = callResult;
    vm->top = h + uint32_t(s.values.size());
    s.values.clear();
    s.frames.clear();
    s.traps.clear();
    s.open = nullptr;
    vm->hasSuspended = false;
}

// Continues the topmost run, which must already have its entry frame on the stack. With frames
// entry, plain, plain, the search goes from 3 down to 1 and index 0 is passed on. With throwFirst
// set, the value in lastError is raised at the suspended call instead of the call returning
// normally.
Exec Resume(SQVM* vm, Value& result, bool throwFirst) {
    // The restored bottom frame is the entry frame of this run.
    uint32_t entryIndex = uint32_t(vm->frames.size());
    while (entryIndex > 0 && !vm->frames[entryIndex - 1].entry) {
        --entryIndex;
    }
    return execute(vm, entryIndex - 1, result, throwFirst);
}

// Expects the function at funcSlot and its arguments right after it, the first being this. When it
// returns normally, top is just above funcSlot, so the function's slot still counts as in use and
// the argument slots are free. The frame is marked as an entry, so its return ends the execute
// started here.
Exec CallValue(SQVM* vm, uint32_t funcSlot, uint32_t nargs, Value& result) {
    const Value fn = vm->stack[funcSlot];
    if (fn.type == T::Closure) {
        pushFrame(vm, fn.c, funcSlot + 1, nargs, 0, true);
        Exec r = execute(vm, uint32_t(vm->frames.size() - 1), result, false);
        vm->top = funcSlot + 1;
        return r;
    }
    if (fn.type == T::NativeClosure) {
        // With maySuspend false callNative cannot return false, so its result needs no test.
        callNative(vm, fn.nc, funcSlot + 1, nargs, false, result);
        vm->top = funcSlot + 1;
        return Exec::Returned;
    }
    Raise(vm, "attempt to call '%s'", TypeName(fn.type));
}

namespace {

// Counts the active execute calls. L_CALL permits suspension only at depth 1, so the count must
// also come down when a run ends by an exception.
struct DepthScope {
    SQVM* vm;
    explicit DepthScope(SQVM* v) : vm(v) { ++vm->executeDepth; }
    ~DepthScope() { --vm->executeDepth; }
};

// Works on four registers: container, position, key and value. A null position means the start,
// otherwise it holds the index to try next. For the array [7, 8] the first step gives key 0, value
// 7 and position 1, the second key 1, value 8 and position 2, and the third returns false. An
// empty container ends at the first step.
bool iterate(SQVM* vm, Value* R, uint32_t a) {
    const Value& c = R[a];
    const Value& pos = R[a + 1];
    if (!pos.IsNull() && pos.type != T::Integer) {
        Raise(vm, "bad iterator state");
    }
    const uint32_t index = pos.IsNull() ? 0u : uint32_t(pos.i);
    switch (c.type) {
    case T::Array: {
        if (index >= c.a->items.size()) {
            return false;
        }
        R[a + 3] = c.a->items[index];
        R[a + 2] = Value::Int(int32_t(index));
        R[a + 1] = Value::Int(int32_t(index + 1));
        return true;
    }
    case T::Table: {
        int32_t slot = c.t->NextSlot(index);
        if (slot < 0) {
            return false;
        }
        const Table::Node& n = c.t->nodes[size_t(slot)];
        R[a + 2] = n.key;
        R[a + 3] = n.val;
        // The position is one past the slot just delivered, so that the next search starts behind
        // it: after slot 4 it holds 5.
        R[a + 1] = Value::Int(slot + 1);
        return true;
    }
    case T::String: {
        if (index >= c.s->text.size()) {
            return false;
        }
        // Going through unsigned char yields 0 to 255; a plain char may be signed and would turn
        // byte 200 into -56.
        R[a + 3] = Value::Int(static_cast<unsigned char>(c.s->text[index]));
        R[a + 2] = Value::Int(int32_t(index));
        R[a + 1] = Value::Int(int32_t(index + 1));
        return true;
    }
    default:
        Raise(vm, "cannot iterate %s", TypeName(c.type));
    }
}

// A shallow copy: the elements of the new container refer to the same objects as the old ones.
// Values other than tables and arrays come back unchanged.
Value cloneValue(SQVM* vm, const Value& v) {
    if (v.type == T::Table) {
        Table* t = NewTable(vm);
        // The node storage is copied as it is, so count and tombstones have to be copied with it
        // to go on describing it.
        t->nodes = v.t->nodes;
        t->count = v.t->count;
        t->tombstones = v.t->tombstones;
        t->delegate = v.t->delegate;
        return Value::Object(T::Table, t);
    }
    if (v.type == T::Array) {
        Array* a = NewArray(vm, 0);
        a->items = v.a->items;
        return Value::Object(T::Array, a);
    }
    return v;
}

// Resolves a free name: first in this, then in the root table, and an error if neither has it. A
// table is searched with Find, other values with TryGetSlot.
Value getEnv(SQVM* vm, const Value& self, const Value& key) {
    if (self.type == T::Table) {
        if (const Value* v = self.t->Find(key)) {
            return *v;
        }
    } else {
        Value out;
        if (TryGetSlot(vm, self, key, out)) {
            return out;
        }
    }
    if (const Value* v = vm->root->Find(key)) {
        return *v;
    }
    Raise(vm, "the index '%s' does not exist", KeyText(vm, key).c_str());
}

// Assigns to a slot that exists and does not create one; creation goes through L_NEWSLOTENV. A
// this that is not a table is passed over and only the root table is tried.
void setEnv(SQVM* vm, const Value& self, const Value& key, const Value& val) {
    if (self.type == T::Table) {
        if (Value* v = self.t->Find(key)) {
            *v = val;
            return;
        }
    }
    if (Value* v = vm->root->Find(key)) {
        *v = val;
        return;
    }
    Raise(vm, "the index '%s' does not exist", KeyText(vm, key).c_str());
}

// Both operands' types in one word, so that the common pairs are one test.
inline uint32_t typePair(const Value& x, const Value& y) { return uint32_t(x.type) << 8 | uint32_t(y.type); }
constexpr uint32_t kIntInt = uint32_t(T::Integer) << 8 | uint32_t(T::Integer);
constexpr uint32_t kFltFlt = uint32_t(T::Float) << 8 | uint32_t(T::Float);

inline bool lessThan(SQVM* vm, const Value& a, const Value& b) {
    if (__builtin_expect(typePair(a, b) == kIntInt, 1)) {
        return a.i < b.i;
    }
    // Numbers are compared here and not through Compare, so a NaN operand makes both lessThan and
    // lessEqual false.
    if (a.IsNumber() && b.IsNumber()) {
        return a.AsFloat() < b.AsFloat();
    }
    return Compare(vm, a, b) < 0;
}

inline bool lessEqual(SQVM* vm, const Value& a, const Value& b) {
    if (__builtin_expect(typePair(a, b) == kIntInt, 1)) {
        return a.i <= b.i;
    }
    if (a.IsNumber() && b.IsNumber()) {
        return a.AsFloat() <= b.AsFloat();
    }
    return Compare(vm, a, b) <= 0;
}

void recordPosition(SQVM* vm, const Frame& f, const uint32_t* pc) {
    // The first position wins. An error that passes out through several nested runs reaches this
    // function once per run, and the innermost place is the one to report.
    if (vm->errorPositioned) {
        return;
    }
    const Proto* p = f.closure->proto;
    size_t at = size_t(pc - p->code.data());
    // pc has already moved past the instruction that failed: at offset 7 the culprit is 6. At
    // offset 0 nothing has been fetched yet, so it stays 0.
    at = at > 0 ? at - 1 : 0;
    vm->errorLine = at < p->lines.size() ? int32_t(p->lines[at]) : 0;
    vm->errorColumn = 0;
    vm->errorSource = p->source ? p->source->text : std::string();
    vm->errorPositioned = true;
}

// After an error in the run that started at entryIndex: when a try block of this run
// catches it, prepares its handler and returns true; otherwise unwinds the run's frames
// and returns false.
bool handleError(SQVM* vm, uint32_t entryIndex, const uint32_t* pc) {
    Frame& cur = vm->frames.back();
    // execute keeps pc in a local variable and stores it in the frame only at calls, so the
    // frame's own copy may be out of date here.
    cur.pc = pc;
    recordPosition(vm, cur, pc);
    // A handler that throws again forever is bounded like a loop.
    const bool exhausted = vm->limited && (vm->budget == 0 || --vm->budget == 0);
    if (exhausted) {
        SetError(vm, "instruction budget exhausted");
    }
    // Traps below entryIndex belong to an outer run. Its own execute deals with them once the
    // exception gets there.
    if (!exhausted && !vm->traps.empty() && vm->traps.back().frameIndex >= entryIndex) {
        const Trap t = vm->traps.back();
        // The trap is removed before its handler runs, so an error thrown inside the handler goes
        // to the next enclosing try block instead of back to the same one.
        vm->traps.pop_back();
        while (vm->frames.size() - 1 > t.frameIndex) {
            closeUpvals(vm, vm->frames.back().base);
            vm->frames.pop_back();
        }
        // Must come before the error is stored in t.reg. A closure may have captured that
        // register, and its variable would otherwise turn into the error value.
        closeUpvals(vm, t.reg);
        Frame& handler = vm->frames.back();
        vm->stack[t.reg] = vm->lastError;
        handler.pc = t.target;
        vm->top = handler.base + handler.closure->proto->stackSize;
        // The error counts as handled, so a later one may record its own position.
        vm->errorPositioned = false;
        return true;
    }
    closeUpvals(vm, vm->frames[entryIndex].base);
    vm->frames.resize(entryIndex);
    while (!vm->traps.empty() && vm->traps.back().frameIndex >= entryIndex) {
        vm->traps.pop_back();
    }
    return false;
}

// Runs the frames from entryIndex up until the entry frame returns, a native suspends the run, or
// an error finds no trap in it. The locals cache the top frame, and pc is declared outside the try
// block so that the catch clauses can pass it to handleError.
Exec execute(SQVM* vm, uint32_t entryIndex, Value& result, bool throwFirst) {
    DepthScope depth(vm);
    Frame* f = nullptr;
    const uint32_t* pc = nullptr;
    Value* R = nullptr;
    const Value* K = nullptr;
    Closure* cl = nullptr;

// Must be used again whenever the top frame changes in a way the locals have not followed, or the
// stack may have moved, because R points straight into the stack.
#define LOAD_FRAME()                                   \
    do {                                               \
        f = &vm->frames.back();                        \
        cl = f->closure;                               \
        pc = f->pc;                                    \
        R = vm->stack.data() + f->base;                \
        K = cl->proto->constants.data();               \
    } while (0)

    for (;;) {
        LOAD_FRAME();
        try {
            if (throwFirst) {
                // Cleared first, so that coming round the loop after a catch does not throw again.
                // The throw sits inside the try block so that the script's own traps can catch it.
                throwFirst = false;
                throw ScriptError{};
            }
            // The table is generated from SQ_OPCODES, so its order follows the opcode numbers. An
            // opcode added to that list needs an L_ label below or this does not compile.
            static void* const labels[OP_COUNT] = {
#define SQ_OP_LABEL(name, a, b, c) &&L_##name,
                SQ_OPCODES(SQ_OP_LABEL)
#undef SQ_OP_LABEL
            };
            uint32_t ins;
// pc moves on before the jump, so jump offsets count from the following instruction.
#define DISPATCH()                     \
    do {                               \
        ins = *pc++;                   \
        goto *labels[OpOf(ins)];       \
    } while (0)
// These macros decode ins at the place of use, so changing ins in a handler changes which
// registers they mean.
#define RA R[ArgA(ins)]
#define RB R[ArgB(ins)]
#define RC R[ArgC(ins)]
            DISPATCH();

        L_MOVE: RA = RB; DISPATCH();
        L_LOADK: RA = K[ArgBx(ins)]; DISPATCH();
        L_LOADINT: RA = Value::Int(ArgSBx(ins)); DISPATCH();
        L_LOADNULL:
            // The bound is inclusive: B equal to 0 clears one register, B equal to 2 clears three.
            for (uint32_t k = 0; k <= ArgB(ins); ++k) {
                R[ArgA(ins) + k] = Value();
            }
            DISPATCH();
        L_LOADBOOL: RA = Value::Bool(ArgB(ins) != 0); DISPATCH();
        L_LOADROOT: RA = Value::Object(T::Table, vm->root); DISPATCH();
        L_GETUPVAL: RA = *cl->upvals[ArgB(ins)]->v; DISPATCH();
        L_SETUPVAL: *cl->upvals[ArgB(ins)]->v = RA; DISPATCH();
        L_GETENV: {
            const Value& key = K[ArgBx(ins)];
            if (R[0].type == T::Table && key.type == T::String && key.s->Interned()) {
                if (const Value* v = R[0].t->FindInterned(key.s)) {
                    RA = *v;
                    DISPATCH();
                }
            }
            RA = getEnv(vm, R[0], key);
            DISPATCH();
        }
        L_SETENV: setEnv(vm, R[0], K[ArgBx(ins)], RA); DISPATCH();
        L_NEWSLOTENV:
            if (R[0].type != T::Table) {
                Raise(vm, "cannot create a slot in a '%s' environment", TypeName(R[0].type));
            }
            NewSlot(vm, R[0], K[ArgBx(ins)], RA);
            DISPATCH();
        L_GET: {
            const Value& obj = RB;
            const Value& key = RC;
            // The sign is tested before the cast, since a negative index would become a huge
            // size_t. Indexes out of range fall through to GetSlot.
            if (obj.type == T::Array && key.type == T::Integer && key.i >= 0 &&
                size_t(key.i) < obj.a->items.size()) {
                RA = obj.a->items[size_t(key.i)];
                DISPATCH();
            }
            if (obj.type == T::Table) {
                if (const Value* v = obj.t->Find(key)) {
                    RA = *v;
                    DISPATCH();
                }
            }
            RA = GetSlot(vm, obj, key);
            DISPATCH();
        }
        L_GETK: {
            const Value& obj = RB;
            if (obj.type == T::Table) {
                if (const Value* v = obj.t->Find(K[ArgC(ins)])) {
                    RA = *v;
                    DISPATCH();
                }
            }
            RA = GetSlot(vm, obj, K[ArgC(ins)]);
            DISPATCH();
        }
        L_SET: {
            const Value& obj = RA;
            const Value& key = RB;
            if (obj.type == T::Array && key.type == T::Integer && key.i >= 0 &&
                size_t(key.i) < obj.a->items.size()) {
                obj.a->items[size_t(key.i)] = RC;
                DISPATCH();
            }
            SetSlot(vm, obj, key, RC);
            DISPATCH();
        }
        L_SETK: SetSlot(vm, RA, K[ArgB(ins)], RC); DISPATCH();
        L_NEWSLOT: NewSlot(vm, RA, RB, RC); DISPATCH();
        L_DELETE: RA = DeleteSlot(vm, RB, RC); DISPATCH();
        L_PREPCALLK: {
            // Copied by value because the writes to registers A and A + 1 may overwrite register
            // B. Afterwards A holds the function and A + 1 the object as this, the layout L_CALL
            // expects.
            const Value obj = RB;
            const Value& key = K[ArgC(ins)];
            R[ArgA(ins) + 1] = obj;
            // A method name: the table's own slot, or the default delegate of an array or a
            // string; everything else (and every miss) takes the whole lookup.
            if (key.type == T::String && key.s->Interned()) {
                const Table* where = obj.type == T::Table    ? obj.t
                                     : obj.type == T::Array  ? vm->arrayDelegate
                                     : obj.type == T::String ? vm->stringDelegate
                                                             : nullptr;
                if (where) {
                    if (const Value* v = where->FindInterned(key.s)) {
                        RA = *v;
                        DISPATCH();
                    }
                }
            }
            RA = GetSlot(vm, obj, key);
            DISPATCH();
        }
        L_NEWTABLE:
            RA = Value::Object(T::Table, NewTable(vm));
            // The collector may run only after the new object is in a register, where marking the
            // stack finds it. The other allocating instructions keep the same order.
            CheckGarbage(vm);
            DISPATCH();
        L_NEWARRAY: {
            Array* a = NewArray(vm, 0);
            a->items.reserve(ArgB(ins));
            RA = Value::Object(T::Array, a);
            CheckGarbage(vm);
            DISPATCH();
        }
        L_APPEND:
            if (RA.type != T::Array) {
                Raise(vm, "append to a '%s'", TypeName(RA.type));
            }
            RA.a->items.push_back(RB);
            DISPATCH();
        L_CLONE:
            RA = cloneValue(vm, RB);
            CheckGarbage(vm);
            DISPATCH();

#define ARITH(name, OPCODE, intExpr, fltExpr)                                   \
        L_##name: {                                                             \
            const Value& x = RB;                                                \
            const Value& y = RC;                                                \
            if (__builtin_expect(typePair(x, y) == kIntInt, 1)) {              \
                RA = Value::Int(int32_t(intExpr));                              \
            } else if (typePair(x, y) == kFltFlt) {                             \
                RA = Value::Flt(fltExpr);                                       \
            } else {                                                            \
                RA = Arith(vm, OPCODE, x, y);                                   \
            }                                                                   \
            DISPATCH();                                                         \
        }
        // Integer arithmetic is done unsigned so that overflow wraps: 2147483647 + 1 gives
        // -2147483648. Signed overflow would be undefined behaviour in C++.
        ARITH(ADD, OP_ADD, uint32_t(x.i) + uint32_t(y.i), x.f + y.f)
        ARITH(SUB, OP_SUB, uint32_t(x.i) - uint32_t(y.i), x.f - y.f)
        ARITH(MUL, OP_MUL, uint32_t(x.i) * uint32_t(y.i), x.f * y.f)
#undef ARITH
        L_DIV: RA = Arith(vm, OP_DIV, RB, RC); DISPATCH();
        L_MOD: RA = Arith(vm, OP_MOD, RB, RC); DISPATCH();
        L_ADDI: {
            const Value& x = RB;
            if (x.type == T::Integer) {
                RA = Value::Int(int32_t(uint32_t(x.i) + uint32_t(ArgSC(ins))));
            } else {
                RA = Arith(vm, OP_ADD, x, Value::Int(ArgSC(ins)));
            }
            DISPATCH();
        }
        L_SUBI: {
            const Value& x = RB;
            if (x.type == T::Integer) {
                RA = Value::Int(int32_t(uint32_t(x.i) - uint32_t(ArgSC(ins))));
            } else {
                RA = Arith(vm, OP_SUB, x, Value::Int(ArgSC(ins)));
            }
            DISPATCH();
        }
        L_BAND: RA = Arith(vm, OP_BAND, RB, RC); DISPATCH();
        L_BOR: RA = Arith(vm, OP_BOR, RB, RC); DISPATCH();
        L_BXOR: RA = Arith(vm, OP_BXOR, RB, RC); DISPATCH();
        L_SHL: RA = Arith(vm, OP_SHL, RB, RC); DISPATCH();
        L_SHR: RA = Arith(vm, OP_SHR, RB, RC); DISPATCH();
        L_USHR: RA = Arith(vm, OP_USHR, RB, RC); DISPATCH();
        L_UNM: {
            const Value& x = RB;
            if (x.type == T::Integer) {
                // Subtracting from an unsigned zero leaves -2147483648 unchanged, where a plain
                // minus would overflow.
                RA = Value::Int(int32_t(0u - uint32_t(x.i)));
            } else if (x.type == T::Float) {
                RA = Value::Flt(-x.f);
            } else {
                Raise(vm, "attempt to negate a %s", TypeName(x.type));
            }
            DISPATCH();
        }
        L_NOT: RA = Value::Bool(!RB.Truthy()); DISPATCH();
        L_BNOT:
            if (RB.type != T::Integer) {
                Raise(vm, "attempt to perform a bitwise op on a %s", TypeName(RB.type));
            }
            RA = Value::Int(~RB.i);
            DISPATCH();
        L_TYPEOF: RA = StrValue(vm, TypeName(RB.type)); DISPATCH();
        L_EQ: RA = Value::Bool(Equal(RB, RC)); DISPATCH();
        L_NE: RA = Value::Bool(!Equal(RB, RC)); DISPATCH();
        L_LT: RA = Value::Bool(lessThan(vm, RB, RC)); DISPATCH();
        L_LE: RA = Value::Bool(lessEqual(vm, RB, RC)); DISPATCH();
        // Greater-than is less-than with the operands swapped, not the negation of lessEqual, so a
        // comparison with NaN stays false.
        L_GT: RA = Value::Bool(lessThan(vm, RC, RB)); DISPATCH();
        L_GE: RA = Value::Bool(lessEqual(vm, RC, RB)); DISPATCH();
        L_CMP3: RA = Value::Int(Compare(vm, RB, RC)); DISPATCH();
        L_IN: {
            // A table answers for its own slots only, not for the methods of its delegate.
            const Value& container = RC;
            Value out;
            RA = Value::Bool(container.type == T::Table ? container.t->Find(RB) != nullptr
                                                        : TryGetSlot(vm, container, RB, out));
            DISPATCH();
        }
// The next instruction is a JMP (the verifier checks it): skip it or take it here.
#define COMPARE_JUMP(cond)                         \
    do {                                           \
        if ((cond) == (ArgC(ins) != 0)) {          \
            ++pc;                                  \
        } else {                                   \
            const int32_t offset = ArgSBx(*pc);    \
            pc += offset + 1;                      \
            if (offset < 0) {                      \
                Poll(vm);                          \
            }                                      \
        }                                          \
        DISPATCH();                                \
    } while (0)
        // C selects the sense. With C equal to 1 the JMP is taken when the condition fails; with C
        // equal to 0 it is taken when the condition holds. Since pc still points at the JMP, the
        // extra 1 makes the target the same as if the JMP had been run.
        L_EQJ: COMPARE_JUMP(Equal(RA, RB));
        L_LTJ: COMPARE_JUMP(lessThan(vm, RA, RB));
        L_LEJ: COMPARE_JUMP(lessEqual(vm, RA, RB));
        L_EQJK: COMPARE_JUMP(Equal(RA, K[ArgB(ins)]));
        L_LTJK: COMPARE_JUMP(lessThan(vm, RA, K[ArgB(ins)]));
        L_LEJK: COMPARE_JUMP(lessEqual(vm, RA, K[ArgB(ins)]));
        L_GTJK: COMPARE_JUMP(lessThan(vm, K[ArgB(ins)], RA));
        L_GEJK: COMPARE_JUMP(lessEqual(vm, K[ArgB(ins)], RA));
// Adds the step and loops while the counter is below the limit: with counter 0, step 1 and limit 3
// it repeats at 1 and 2 and falls through at 3. The path for other types re-encodes ins with C
// equal to 0 so that COMPARE_JUMP jumps when the condition holds; counter and bound were bound to
// their operands earlier and are unaffected.
#define FOR_STEP(limit)                                                             \
    do {                                                                            \
        Value& counter = RA;                                                        \
        const Value& bound = limit;                                                 \
        if (__builtin_expect(typePair(counter, bound) == kIntInt, 1)) {             \
            counter.SetInt(int32_t(uint32_t(counter.i) + uint32_t(ArgSC(ins))));     \
            if (counter.i < bound.i) {                                              \
                pc += ArgSBx(*pc) + 1;                                              \
                Poll(vm);                                                           \
            } else {                                                                \
                ++pc;                                                               \
            }                                                                       \
            DISPATCH();                                                             \
        }                                                                           \
        counter = Arith(vm, OP_ADD, counter, Value::Int(ArgSC(ins)));              \
        ins = Encode(OP_LTJ, 0, 0, 0);                                              \
        COMPARE_JUMP(lessThan(vm, counter, bound));                                 \
    } while (0)
        L_FORLT: FOR_STEP(RB);
        L_FORLTK: FOR_STEP(K[ArgB(ins)]);
#undef FOR_STEP
#undef COMPARE_JUMP
        L_JMP: {
            // The offset is relative to the next instruction. Backward jumps go through Poll, so a
            // loop cannot keep running without reaching it.
            const int32_t offset = ArgSBx(ins);
            pc += offset;
            if (offset < 0) {
                Poll(vm);
            }
            DISPATCH();
        }
        L_JMPIF:
            if (RA.Truthy()) {
                pc += ArgSBx(ins);
                if (ArgSBx(ins) < 0) {
                    Poll(vm);
                }
            }
            DISPATCH();
        L_JMPIFNOT:
            if (!RA.Truthy()) {
                pc += ArgSBx(ins);
                if (ArgSBx(ins) < 0) {
                    Poll(vm);
                }
            }
            DISPATCH();
        L_CALL: {
            const uint32_t a = ArgA(ins);
            const Value fn = R[a];
            // Saved before a frame is pushed or the run is suspended: L_RETURN and
            // RestoreSuspended continue the caller from this copy.
            f->pc = pc;
            if (__builtin_expect(fn.type == T::Closure, 1)) {
                Poll(vm);
                // With f->base 10 and a equal to 4, the function is in slot 14 and the callee's
                // registers start at 15. The result slot is 14, so the returned value replaces the
                // function in the caller's R[4].
                const uint32_t base = f->base + a + 1;
                if (Frame* next = pushFrameFast(vm, fn.c, base, ArgB(ins), base - 1, false)) {
                    // The callee's registers start at its first argument.
                    f = next;
                    cl = fn.c;
                    pc = next->pc;
                    R += a + 1;
                    K = cl->proto->constants.data();
                    DISPATCH();
                }
                pushFrameSlow(vm, fn.c, base, ArgB(ins), base - 1, false);
                // The slow path may have grown the stack, so R cannot simply be advanced as above.
                LOAD_FRAME();
                DISPATCH();
            }
            if (fn.type == T::NativeClosure) {
                Value out;
                const uint32_t base = f->base;
                // A run can be moved aside only if it is the outermost one and no native call is
                // under way, because state held on the native stack cannot be saved with it.
                const bool maySuspend = vm->executeDepth == 1 && vm->nativeDepth == 0;
                if (!callNative(vm, fn.nc, base + a + 1, ArgB(ins), maySuspend, out)) {
                    suspendRun(vm, entryIndex, a);
                    return Exec::Suspended;
                }
                // The native may have called back into the VM and grown the stack or the frames,
                // so both pointers are fetched again. pc, cl and K still belong to the same frame.
                f = &vm->frames.back();
                R = vm->stack.data() + f->base;
                R[a] = out;
                CheckGarbage(vm);
                DISPATCH();
            }
            Raise(vm, "attempt to call '%s'", TypeName(fn.type));
        }
        L_RETURN: {
            const Value ret = ArgB(ins) ? RA : Value();
            const uint32_t index = uint32_t(vm->frames.size() - 1);
            // The list's head is its highest slot, so if that lies below R, nothing in this frame
            // is captured.
            if (vm->openUpvals && vm->openUpvals->v >= R) {
                closeUpvals(vm, f->base);
            }
            // Returning from inside a try block leaves its traps behind; they must not outlive the
            // frame they index.
            while (!vm->traps.empty() && vm->traps.back().frameIndex >= index) {
                vm->traps.pop_back();
            }
            // Both fields are read before pop_back, because f refers to the frame being removed.
            const bool entry = f->entry;
            const uint32_t slot = f->resultSlot;
            vm->frames.pop_back();
            if (entry) {
                result = ret;
                return Exec::Returned;
            }
            vm->stack[slot] = ret;
            LOAD_FRAME();
            vm->top = f->base + cl->proto->stackSize;
            DISPATCH();
        }
        // Closes the registers from A upward while the frame goes on. A closure created later over
        // the same register then gets a fresh upvalue instead of sharing the old one.
        L_CLOSE: closeUpvals(vm, f->base + ArgA(ins)); DISPATCH();
        L_CLOSURE: {
            Proto* p = cl->proto->protos[ArgBx(ins)];
            Closure* c = NewClosure(vm, p);
            const uint32_t a = ArgA(ins);
            // The default values were computed into the registers after A: with A equal to 5 and
            // ndefaults 2 they are taken from R[6] and R[7].
            c->defaults.assign(R + a + 1, R + a + 1 + p->ndefaults);
            c->upvals.reserve(p->upvals.size());
            for (const UpvalDesc& d : p->upvals) {
                // A variable of this frame is captured through findUpval and so shared with
                // sibling closures. One from further out is already held by the running closure,
                // whose upvalue is passed along.
                c->upvals.push_back(d.inStack ? findUpval(vm, R + d.index) : cl->upvals[d.index]);
            }
            R[a] = Value::Object(T::Closure, c);
            CheckGarbage(vm);
            DISPATCH();
        }
        L_FOREACH:
            if (!iterate(vm, R, ArgA(ins))) {
                pc += ArgSBx(ins);
            }
            Poll(vm);
            DISPATCH();
        L_THROW: RaiseValue(vm, RA);
        L_PUSHTRAP:
            if (vm->traps.size() >= kMaxTraps) {
                Raise(vm, "too many nested try blocks");
            }
            // The error register is stored as a stack index, not a pointer, so it stays valid when
            // the stack grows.
            vm->traps.push_back(Trap{uint32_t(vm->frames.size() - 1), pc + ArgSBx(ins), f->base + ArgA(ins)});
            DISPATCH();
        L_POPTRAP: {
            const uint32_t index = uint32_t(vm->frames.size() - 1);
            // Leaves up to B try blocks at once; the frame test keeps traps of calling frames in
            // place.
            for (uint32_t k = 0; k < ArgB(ins) && !vm->traps.empty() && vm->traps.back().frameIndex == index; ++k) {
                vm->traps.pop_back();
            }
            DISPATCH();
        }
#undef RA
#undef RB
#undef RC
#undef DISPATCH
        } catch (const ScriptError&) {
            if (handleError(vm, entryIndex, pc)) {
                // Going round the loop runs LOAD_FRAME again, which picks up the handler's pc that
                // handleError stored in the frame.
                continue;
            }
            throw;
        } catch (const std::bad_alloc&) {
            // The error value for this case is kept ready in the VM, so reporting it builds no new
            // message while memory is short. If no trap catches it, it leaves as a ScriptError,
            // like other script failures.
            vm->lastError = vm->outOfMemory;
            if (handleError(vm, entryIndex, pc)) {
                continue;
            }
            throw ScriptError{};
        }
    }
#undef LOAD_FRAME
}

}  // namespace

}  // namespace Sq
