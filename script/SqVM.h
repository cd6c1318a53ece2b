// The script machine: its value stack, call frames, root table, collector and the
// interpreter. Internal to the library; hosts use the C API of squirrel.h.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/SqObjects.h"

namespace Sq {

// Thrown inside the library when a script error is raised; the error value is the
// machine's last error. Never leaves the C API.
struct ScriptError {};

struct Frame {
    Closure* closure;
    const uint32_t* pc;
    uint32_t base;          // stack index of R[0]
    uint32_t resultSlot;    // where RETURN stores its value (absolute), unless entry
    bool entry;             // the first frame of an Execute: RETURN leaves the interpreter
};

constexpr uint32_t kMaxFrames = 20000;        // script call depth

// The call frames of a machine: a vector whose push and pop stay inline in the
// interpreter (growth is the only out-of-line step).
class FrameStack {
public:
    size_t size() const { return size_; }
    Frame& back() { return data_[size_ - 1]; }
    Frame& operator[](size_t k) { return data_[k]; }
    const Frame* begin() const { return data_.data(); }
    const Frame* end() const { return data_.data() + size_; }
    void push_back(const Frame& f) {
        if (size_ == data_.size()) {
            grow_();
        }
        data_[size_++] = f;
    }
    // The call's push: the new top frame, or null when the storage held is full or the
    // depth is at kMaxFrames (push_back then grows, or the caller raises).
    Frame* PushIfRoom(const Frame& f) {
        if (size_ >= room_) {
            return nullptr;
        }
        data_[size_] = f;
        return &data_[size_++];
    }
    void pop_back() { --size_; }
    // Drops the frames from n up (n is at most size()).
    void resize(size_t n) { size_ = n; }

private:
    __attribute__((noinline)) void grow_() {
        data_.resize(data_.empty() ? 32 : data_.size() * 2);
        room_ = data_.size() < kMaxFrames ? data_.size() : kMaxFrames;
    }

    std::vector<Frame> data_;
    size_t size_ = 0;
    size_t room_ = 0;   // pushes below this need neither growth nor the depth check
};

struct Trap {
    uint32_t frameIndex;
    const uint32_t* target;
    uint32_t reg;           // absolute stack index that receives the error
};

// A suspended run: the stack segment, frames and traps of the script that a native
// suspended, kept aside until sq_wakeupvm puts them back on top of the stack.
struct SuspendedRun {
    std::vector<Value> values;
    std::vector<Frame> frames;     // bases relative to the segment
    std::vector<Trap> traps;       // frame indices and registers relative to the segment
    Upval* open = nullptr;         // open upvalues pointing into values
    uint32_t resultSlot = 0;       // where the suspending call's result goes (relative)
};

enum class Exec { Returned, Suspended };

// Uninterned string bytes one machine may hold unless told otherwise (SetStringBudget).
constexpr size_t kMaxStringBytes = 512u << 20;

}  // namespace Sq

struct SQVM {
    std::vector<Sq::Value> stack;
    uint32_t top = 0;
    uint32_t apiBase = 0;           // bottom of the frame the C API indexes
    Sq::FrameStack frames;
    std::vector<Sq::Trap> traps;
    Sq::Upval* openUpvals = nullptr;  // sorted by stack slot, highest first

    Sq::Table* root = nullptr;
    Sq::Table* stringDelegate = nullptr;
    Sq::Table* numberDelegate = nullptr;
    Sq::Table* tableDelegate = nullptr;
    Sq::Table* arrayDelegate = nullptr;
    Sq::Table* closureDelegate = nullptr;

    Sq::Obj* objects = nullptr;
    size_t objectCount = 0;
    size_t gcThreshold = 4096;
    size_t stringBytes = 0;                    // held by uninterned strings
    size_t stringByteThreshold = 8u << 20;
    size_t stringBudget = Sq::kMaxStringBytes;  // the most stringBytes may reach by joining
    std::unordered_map<std::string_view, Sq::String*> strings;
    std::vector<Sq::Obj*> grayList;

    Sq::Value lastError;
    Sq::Value outOfMemory;          // made at start-up: reporting it needs no allocation
    std::string errorSource;
    int32_t errorLine = 0;
    int32_t errorColumn = 0;
    bool errorPositioned = false;

    SQPRINTFUNCTION printFunc = nullptr;
    SQPRINTFUNCTION errorFunc = nullptr;
    SQCOMPILERERROR compilerErrorFunc = nullptr;

    int state = SQ_VMSTATE_IDLE;
    int executeDepth = 0;           // nested interpreter runs (native -> script -> ...)
    int nativeDepth = 0;            // nested native calls
    bool suspendable = false;       // the running native may suspend
    bool suspendRequested = false;
    bool hasSuspended = false;
    Sq::SuspendedRun suspended;

    // Optional bound on backward jumps and calls (tests running untrusted code use it).
    bool limited = false;
    uint64_t budget = 0;
    // Set while the budget is on or a collection is due: loops and calls test this one flag.
    bool pollDue = false;
};

namespace Sq {

constexpr uint32_t kMaxStack = 1u << 20;      // values
constexpr int kMaxNativeDepth = 64;           // nested native -> script -> native chains
constexpr uint32_t kNativeReserve = 24;       // free slots a native may use before growing
constexpr size_t kMaxTraps = 10000;           // try blocks open at once
constexpr size_t kMaxStringLength = 64u << 20;  // bytes of one string

// Objects.
String* NewString(SQVM* vm, std::string_view text);
String* NewString(SQVM* vm, std::string&& text);
Table* NewTable(SQVM* vm);
Array* NewArray(SQVM* vm, size_t size);
Closure* NewClosure(SQVM* vm, Proto* proto);
NativeClosure* NewNative(SQVM* vm, SQFUNCTION fn, const char* name);
Proto* NewProto(SQVM* vm);
Upval* NewUpval(SQVM* vm);
inline Value StrValue(SQVM* vm, std::string_view text) { return Value::Object(T::String, NewString(vm, text)); }

void CollectGarbage(SQVM* vm);
inline bool CollectionDue(const SQVM* vm) {
    return vm->objectCount >= vm->gcThreshold || vm->stringBytes >= vm->stringByteThreshold;
}
// Collects when the objects or string bytes made since the last collection call for it.
inline void CheckGarbage(SQVM* vm) {
    if (__builtin_expect(vm->pollDue, 0) && CollectionDue(vm)) {
        CollectGarbage(vm);
    }
}
void FreeAll(SQVM* vm);

// Errors.
[[noreturn]] void Raise(SQVM* vm, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseValue(SQVM* vm, const Value& error);
void SetError(SQVM* vm, const char* text);

// Stack.
// Makes room for `needed` values in total; raises "stack overflow" past the limit.
void GrowStack(SQVM* vm, uint32_t needed);   // EnsureStack's out-of-line half
inline void EnsureStack(SQVM* vm, uint32_t needed) {
    if (needed > vm->stack.size()) {
        GrowStack(vm, needed);
    }
}
// Takes v by value: growing the stack may move a value v refers to.
inline void Push(SQVM* vm, Value v) {
    if (vm->top >= vm->stack.size()) {
        GrowStack(vm, vm->top + 1);
    }
    vm->stack[vm->top++] = v;
}

// Conversions.
std::string ToText(SQVM* vm, const Value& v);
Value ToStringValue(SQVM* vm, const Value& v);
std::string KeyText(SQVM* vm, const Value& key);
// A float truncated towards zero and saturated to the integer range (NaN gives 0).
int32_t ToInteger(float f);

// Slots, with the default delegates for gets; all raise on failure.
Value GetSlot(SQVM* vm, const Value& obj, const Value& key);
bool TryGetSlot(SQVM* vm, const Value& obj, const Value& key, Value& out);
void SetSlot(SQVM* vm, const Value& obj, const Value& key, const Value& val);
void NewSlot(SQVM* vm, const Value& obj, const Value& key, const Value& val);
Value DeleteSlot(SQVM* vm, const Value& obj, const Value& key);

// Arithmetic and comparison as the operators define them.
Value Arith(SQVM* vm, uint8_t op, const Value& a, const Value& b);
bool Equal(const Value& a, const Value& b);
int Compare(SQVM* vm, const Value& a, const Value& b);   // -1, 0, 1; raises when not comparable

// Calls the value at stack[funcSlot] with the nargs values above it (the first is `this`).
// The result is stored in `result`. Raises on error; restores top to funcSlot + 1.
Exec CallValue(SQVM* vm, uint32_t funcSlot, uint32_t nargs, Value& result);
// Continues the suspended run (already placed back on the stack by RestoreSuspended);
// with throwFirst the last error is raised at the suspension point.
Exec Resume(SQVM* vm, Value& result, bool throwFirst);
// Puts the suspended run back on top of the stack; the suspending call yields `callResult`.
void RestoreSuspended(SQVM* vm, const Value& callResult);

// Bounds the loop iterations and calls the machine runs from now on (0: no bound); past the
// bound the running script raises "instruction budget exhausted".
inline void SetInstructionBudget(SQVM* vm, uint64_t steps) {
    vm->limited = steps != 0;
    vm->budget = steps;
    vm->pollDue = vm->limited || CollectionDue(vm);
}
// Bounds the bytes of uninterned strings the machine may hold (what it counts includes
// garbage not yet collected); past the bound joining raises "not enough memory for strings".
inline void SetStringBudget(SQVM* vm, size_t bytes) { vm->stringBudget = bytes; }
inline void SpendBudget(SQVM* vm) {
    if (vm->limited && (vm->budget == 0 || --vm->budget == 0)) {
        Raise(vm, "instruction budget exhausted");
    }
}
// The safe point of a loop's back edge and of a script call: spends one step of the budget
// and collects when due, behind one test of pollDue.
void PollSlow(SQVM* vm);
inline void Poll(SQVM* vm) {
    if (__builtin_expect(vm->pollDue, 0)) {
        PollSlow(vm);
    }
}

// Libraries.
void RegisterBaseLib(SQVM* vm);
void ReportError(SQVM* vm);

}  // namespace Sq
