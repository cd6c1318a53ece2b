/*
 * Carries the work behind the interpreter: allocating objects, collecting garbage, raising errors,
 * growing the stack, converting values to text, accessing slots, and arithmetic. Allocation never
 * collects; it links the object into the machine's list and sets pollDue once a count or byte
 * threshold is reached, and PollSlow may later run the collector. An object held only by a C++
 * local therefore survives further allocations, but must be reachable from a root by the next
 * collection. Errors travel as a value in lastError plus a thrown ScriptError.
 */
#include "script/SqVM.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "script/SqOpcodes.h"

namespace Sq {

// ---------------------------------------------------------------- objects

namespace {

template <typename O>
O* link(SQVM* vm, O* o) {
    o->next = vm->objects;
    vm->objects = o;
    if (++vm->objectCount >= vm->gcThreshold) {
        vm->pollDue = true;
    }
    return o;
}

}  // namespace

String* NewString(SQVM* vm, std::string_view text) {
    // Exactly 40 bytes still interns and 41 does not. Both overloads test the same limit, so the
    // hand-over between them can't go back and forth.
    if (text.size() > kInternLimit) {
        return NewString(vm, std::string(text));
    }
    auto it = vm->strings.find(text);
    if (it != vm->strings.end()) {
        return it->second;
    }
    String* s = link(vm, new String(std::string(text)));
    // The map's key is a view of the string's own text, so the text must not change while the
    // string is in the map, and freeObj has to erase the entry before deleting.
    vm->strings.emplace(std::string_view(s->text), s);
    return s;
}

String* NewString(SQVM* vm, std::string&& text) {
    if (text.size() <= kInternLimit) {
        return NewString(vm, std::string_view(text));
    }
    // Only texts too long to intern count towards stringBytes. The figure includes garbage until a
    // collection sets it to what is live.
    vm->stringBytes += text.size();
    if (vm->stringBytes >= vm->stringByteThreshold) {
        vm->pollDue = true;
    }
    return link(vm, new String(std::move(text)));
}

Table* NewTable(SQVM* vm) { return link(vm, new Table()); }

Array* NewArray(SQVM* vm, size_t size) {
    Array* a = link(vm, new Array());
    a->items.resize(size);
    return a;
}

Closure* NewClosure(SQVM* vm, Proto* proto) { return link(vm, new Closure(proto)); }

NativeClosure* NewNative(SQVM* vm, SQFUNCTION fn, const char* name) {
    NativeClosure* n = link(vm, new NativeClosure(fn));
    if (name) {
        n->name = NewString(vm, std::string_view(name));
    }
    return n;
}

Proto* NewProto(SQVM* vm) { return link(vm, new Proto()); }
Upval* NewUpval(SQVM* vm) { return link(vm, new Upval()); }

// ---------------------------------------------------------------- collector

namespace {

void markObj(SQVM* vm, Obj* o) {
    if (o && !o->marked) {
        // Marking on push puts an object on the list at most once, so cycles end, and using a list
        // in place of recursion keeps deep structures off the native stack.
        o->marked = true;
        vm->grayList.push_back(o);
    }
}

void markValue(SQVM* vm, const Value& v) {
    if (v.IsObject()) {
        markObj(vm, v.o);
    }
}

void traverse(SQVM* vm, Obj* o) {
    switch (o->type) {
    case T::Table:
        for (const Table::Node& n : static_cast<Table*>(o)->nodes) {
            if (n.used) {
                markValue(vm, n.key);
                markValue(vm, n.val);
            }
        }
        markObj(vm, static_cast<Table*>(o)->delegate);
        break;
    case T::Array:
        for (const Value& v : static_cast<Array*>(o)->items) {
            markValue(vm, v);
        }
        break;
    case T::Closure: {
        Closure* c = static_cast<Closure*>(o);
        markObj(vm, c->proto);
        for (Upval* u : c->upvals) {
            markObj(vm, u);
        }
        for (const Value& v : c->defaults) {
            markValue(vm, v);
        }
        break;
    }
    case T::NativeClosure: {
        NativeClosure* n = static_cast<NativeClosure*>(o);
        markObj(vm, n->name);
        for (const Value& v : n->outers) {
            markValue(vm, v);
        }
        break;
    }
    case T::Proto: {
        Proto* p = static_cast<Proto*>(o);
        markObj(vm, p->name);
        markObj(vm, p->source);
        for (const Value& v : p->constants) {
            markValue(vm, v);
        }
        for (Proto* child : p->protos) {
            markObj(vm, child);
        }
        break;
    }
    case T::Upval:
        // v is the live slot, so an open upvalue marks its register and a closed one its own copy.
        markValue(vm, *static_cast<Upval*>(o)->v);
        break;
    default:
        break;
    }
}

void freeObj(SQVM* vm, Obj* o) {
    if (o->type == T::String && static_cast<String*>(o)->Interned()) {
        vm->strings.erase(std::string_view(static_cast<String*>(o)->text));
    }
    delete o;
}

}  // namespace

void CollectGarbage(SQVM* vm) {
    // The whole stack is scanned, wherever top is, so a leftover value above top keeps its object
    // alive until it is overwritten.
    for (const Value& v : vm->stack) {
        markValue(vm, v);
    }
    markObj(vm, vm->root);
    markObj(vm, vm->stringDelegate);
    markObj(vm, vm->numberDelegate);
    markObj(vm, vm->tableDelegate);
    markObj(vm, vm->arrayDelegate);
    markObj(vm, vm->closureDelegate);
    markValue(vm, vm->lastError);
    markValue(vm, vm->outOfMemory);
    for (const Frame& f : vm->frames) {
        markObj(vm, f.closure);
    }
    // Open upvalues are kept even if no closure holds them, because freeing one would break the
    // nextOpen chain that GrowStack walks.
    for (Upval* u = vm->openUpvals; u; u = u->nextOpen) {
        markObj(vm, u);
    }
    for (const Value& v : vm->suspended.values) {
        markValue(vm, v);
    }
    for (const Frame& f : vm->suspended.frames) {
        markObj(vm, f.closure);
    }
    for (Upval* u = vm->suspended.open; u; u = u->nextOpen) {
        markObj(vm, u);
    }
    while (!vm->grayList.empty()) {
        Obj* o = vm->grayList.back();
        vm->grayList.pop_back();
        traverse(vm, o);
    }
    size_t live = 0;
    size_t liveBytes = 0;
    // link points at the pointer that leads to o, so an object is unlinked without tracking the
    // one before it. Survivors lose their mark here, ready for the next collection.
    Obj** link = &vm->objects;
    while (Obj* o = *link) {
        if (o->marked) {
            o->marked = false;
            ++live;
            if (o->type == T::String && !static_cast<String*>(o)->Interned()) {
                liveBytes += static_cast<String*>(o)->text.size();
            }
            link = &o->next;
        } else {
            *link = o->next;
            freeObj(vm, o);
        }
    }
    vm->objectCount = live;
    // The next collection waits until the live count has doubled, with a floor: 1000 live objects
    // give 4096, 5000 give 10000. String bytes follow the same rule with a floor of 8 MiB.
    vm->gcThreshold = live * 2 > 4096 ? live * 2 : 4096;
    vm->stringBytes = liveBytes;
    vm->stringByteThreshold = liveBytes * 2 > (8u << 20) ? liveBytes * 2 : (8u << 20);
    // A limited machine keeps the flag up after a collection, because PollSlow also spends the
    // budget.
    vm->pollDue = vm->limited;
}

void PollSlow(SQVM* vm) {
    SpendBudget(vm);
    if (CollectionDue(vm)) {
        CollectGarbage(vm);
    }
}

void FreeAll(SQVM* vm) {
    // Roots are ignored and left pointing at freed objects, so the machine can't run scripts after
    // this.
    Obj* o = vm->objects;
    while (o) {
        Obj* next = o->next;
        delete o;
        o = next;
    }
    vm->objects = nullptr;
    vm->strings.clear();
    vm->objectCount = 0;
}

// ---------------------------------------------------------------- errors

void SetError(SQVM* vm, const char* text) {
    vm->lastError = StrValue(vm, text);
}

void Raise(SQVM* vm, const char* fmt, ...) {
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    SetError(vm, buffer);
    // The exception carries nothing; the error waits in lastError, which the collector treats as a
    // root. Callers count on Raise not returning: Arith and Compare end with it in place of a
    // return.
    throw ScriptError{};
}

void RaiseValue(SQVM* vm, const Value& error) {
    vm->lastError = error;
    throw ScriptError{};
}

// ---------------------------------------------------------------- stack

void GrowStack(SQVM* vm, uint32_t needed) {
    if (needed <= vm->stack.size()) {
        return;
    }
    if (needed > kMaxStack) {
        Raise(vm, "stack overflow");
    }
    Value* old = vm->stack.data();
    size_t size = vm->stack.size() * 2;
    if (size < needed) {
        size = needed;
    }
    if (size > kMaxStack) {
        size = kMaxStack;
    }
    vm->stack.resize(size);
    Value* now = vm->stack.data();
    if (now != old) {
        for (Upval* u = vm->openUpvals; u; u = u->nextOpen) {
            // Open upvalues point into the old block and are moved to the same offset in the new
            // one. Any other pointer or reference to a register must be fetched again by its
            // holder.
            u->v = now + (u->v - old);
        }
    }
}

// ---------------------------------------------------------------- conversions

std::string ToText(SQVM* vm, const Value& v) {
    char buffer[64];
    switch (v.type) {
    case T::Null: return "null";
    case T::Integer: std::snprintf(buffer, sizeof buffer, "%d", v.i); return buffer;
    // %g keeps six significant digits and drops trailing zeros, so 1.0 prints as 1 and 1234567.0
    // as 1.23457e+06.
    case T::Float: std::snprintf(buffer, sizeof buffer, "%g", double(v.f)); return buffer;
    case T::Bool: return v.b ? "true" : "false";
    case T::String: return v.s->text;
    default:
        std::snprintf(buffer, sizeof buffer, "(%s : %p)", v.type == T::NativeClosure ? "nativeclosure"
                      : v.type == T::Closure ? "closure" : TypeName(v.type), v.p);
        return buffer;
    }
}

Value ToStringValue(SQVM* vm, const Value& v) {
    if (v.type == T::String) {
        return v;
    }
    return StrValue(vm, ToText(vm, v));
}

std::string KeyText(SQVM* vm, const Value& key) {
    std::string text = ToText(vm, key);
    if (text.size() > 100) {
        text.resize(100);
    }
    return text;
}

// ---------------------------------------------------------------- slots

namespace {

bool delegateGet(Table* delegate, const Value& key, Value& out) {
    if (!delegate) {
        return false;
    }
    // Only this one table is asked; its own delegate chain isn't followed.
    if (const Value* v = delegate->Find(key)) {
        out = *v;
        return true;
    }
    return false;
}

[[noreturn]] void missingIndex(SQVM* vm, const Value& key) {
    Raise(vm, "the index '%s' does not exist", KeyText(vm, key).c_str());
}

}  // namespace

// Returns false, leaves out as it was and raises nothing when there is no such slot. out is
// written last, so it may be the same variable as obj or key.
bool TryGetSlot(SQVM* vm, const Value& obj, const Value& key, Value& out) {
    switch (obj.type) {
    case T::Table:
        if (const Value* v = obj.t->Find(key)) {
            out = *v;
            return true;
        }
        // Then the table's own delegates, nearest first, then the methods every table has.
        for (const Table* d = obj.t->delegate; d != nullptr; d = d->delegate) {
            if (const Value* v = d->Find(key)) {
                out = *v;
                return true;
            }
        }
        return delegateGet(vm->tableDelegate, key, out);
    case T::Array:
        if (key.IsNumber()) {
            // A float index is truncated towards zero: 1.9 reads item 1 and -0.5 reads item 0. A
            // number key never falls through to the array's methods.
            int64_t idx = key.type == T::Integer ? key.i : int64_t(key.f);
            if (idx >= 0 && idx < int64_t(obj.a->items.size())) {
                out = obj.a->items[size_t(idx)];
                return true;
            }
            return false;
        }
        return delegateGet(vm->arrayDelegate, key, out);
    case T::String:
        if (key.type == T::Integer) {
            const std::string& s = obj.s->text;
            if (key.i >= 0 && size_t(key.i) < s.size()) {
                out = Value::Int(static_cast<unsigned char>(s[size_t(key.i)]));
                return true;
            }
            return false;
        }
        return delegateGet(vm->stringDelegate, key, out);
    case T::Integer:
    case T::Float:
    case T::Bool:
        return delegateGet(vm->numberDelegate, key, out);
    case T::Closure:
    case T::NativeClosure:
        return delegateGet(vm->closureDelegate, key, out);
    default:
        return false;
    }
}

Value GetSlot(SQVM* vm, const Value& obj, const Value& key) {
    Value out;
    if (!TryGetSlot(vm, obj, key, out)) {
        missingIndex(vm, key);
    }
    return out;
}

void SetSlot(SQVM* vm, const Value& obj, const Value& key, const Value& val) {
    switch (obj.type) {
    case T::Table:
        // Assignment only replaces: delegates aren't searched, so writing to a key that only a
        // delegate has raises the same error as a missing one.
        if (Value* slot = obj.t->Find(key)) {
            *slot = val;
            return;
        }
        missingIndex(vm, key);
    case T::Array:
        if (key.IsNumber()) {
            int64_t idx = key.type == T::Integer ? key.i : int64_t(key.f);
            if (idx >= 0 && idx < int64_t(obj.a->items.size())) {
                obj.a->items[size_t(idx)] = val;
                return;
            }
        }
        missingIndex(vm, key);
    default:
        Raise(vm, "trying to set '%s'", TypeName(obj.type));
    }
}

void NewSlot(SQVM* vm, const Value& obj, const Value& key, const Value& val) {
    if (obj.type != T::Table) {
        Raise(vm, "trying to create a slot in '%s'", TypeName(obj.type));
    }
    if (key.IsNull()) {
        Raise(vm, "null cannot be used as index");
    }
    // NaN never equals itself, so Set would add another node each time and no lookup would find
    // any of them.
    if (key.type == T::Float && std::isnan(key.f)) {
        Raise(vm, "NaN cannot be used as index");
    }
    obj.t->Set(key, val);
}

Value DeleteSlot(SQVM* vm, const Value& obj, const Value& key) {
    if (obj.type != T::Table) {
        Raise(vm, "trying to delete a slot from '%s'", TypeName(obj.type));
    }
    Value removed;
    if (!obj.t->Remove(key, &removed)) {
        missingIndex(vm, key);
    }
    return removed;
}

// ---------------------------------------------------------------- arithmetic

namespace {

char opChar(uint8_t op) {
    switch (op) {
    case OP_ADD: case OP_ADDI: return '+';
    case OP_SUB: case OP_SUBI: return '-';
    case OP_MUL: return '*';
    case OP_DIV: return '/';
    case OP_MOD: return '%';
    default: return '?';
    }
}

}  // namespace

Value Arith(SQVM* vm, uint8_t op, const Value& a, const Value& b) {
    if (a.type == T::Integer && b.type == T::Integer) {
        // Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 + 1 gives
        // -2147483648.
        const uint32_t x = uint32_t(a.i), y = uint32_t(b.i);
        switch (op) {
        case OP_ADD: return Value::Int(int32_t(x + y));
        case OP_SUB: return Value::Int(int32_t(x - y));
        case OP_MUL: return Value::Int(int32_t(x * y));
        case OP_DIV:
            if (b.i == 0) Raise(vm, "division by zero");
            // -2147483648 / -1 doesn't fit in 32 bits and the signed division would be undefined;
            // negating as unsigned wraps back to -2147483648.
            if (b.i == -1) return Value::Int(int32_t(0u - x));
            return Value::Int(a.i / b.i);
        case OP_MOD:
            if (b.i == 0) Raise(vm, "modulo by zero");
            if (b.i == -1) return Value::Int(0);
            return Value::Int(a.i % b.i);
        case OP_BAND: return Value::Int(int32_t(x & y));
        case OP_BOR: return Value::Int(int32_t(x | y));
        case OP_BXOR: return Value::Int(int32_t(x ^ y));
        // Only the low five bits of the count are used, since a shift by 32 or more is undefined:
        // 1 << 33 gives 2.
        case OP_SHL: return Value::Int(int32_t(x << (y & 31)));
        // Copies the sign bit in, where USHR shifts in zeros: -8 shifted by 1 is -4 here and
        // 2147483644 there.
        case OP_SHR: return Value::Int(a.i >> (y & 31));
        case OP_USHR: return Value::Int(int32_t(x >> (y & 31)));
        default: break;
        }
    }
    // Bitwise operators take two integers; catching them here stops float operands from reaching
    // the code below.
    if (op == OP_BAND || op == OP_BOR || op == OP_BXOR || op == OP_SHL || op == OP_SHR || op == OP_USHR) {
        Raise(vm, "bitwise op between '%s' and '%s'", TypeName(a.type), TypeName(b.type));
    }
    if (a.IsNumber() && b.IsNumber()) {
        const float x = a.AsFloat(), y = b.AsFloat();
        switch (op) {
        case OP_ADD: return Value::Flt(x + y);
        case OP_SUB: return Value::Flt(x - y);
        case OP_MUL: return Value::Flt(x * y);
        // Unlike in the integer case, a zero divisor raises nothing and gives an infinity or NaN.
        case OP_DIV: return Value::Flt(x / y);
        case OP_MOD: return Value::Flt(std::fmod(x, y));
        default: break;
        }
    }
    if (op == OP_ADD && (a.type == T::String || b.type == T::String)) {
        const size_t length =
            (a.type == T::String ? a.s->text.size() : 0) + (b.type == T::String ? b.s->text.size() : 0);
        if (length > kMaxStringLength) {
            Raise(vm, "string too long");
        }
        // Joining is the one way a script multiplies its memory: a machine's strings stay
        // within their budget (what it counts includes garbage not yet collected).
        if (vm->stringBytes + length > vm->stringBudget) {
            Raise(vm, "not enough memory for strings");
        }
        std::string text;
        if (a.type == T::String) {
            // Reserving for both parts first lets the append go without a second allocation; 16
            // leaves room for a number.
            text.reserve(a.s->text.size() + (b.type == T::String ? b.s->text.size() : 16));
            text = a.s->text;
        } else {
            text = ToText(vm, a);
        }
        if (b.type == T::String) {
            text += b.s->text;
        } else {
            text += ToText(vm, b);
        }
        return Value::Object(T::String, NewString(vm, std::move(text)));
    }
    Raise(vm, "arith op %c on between '%s' and '%s'", opChar(op), TypeName(a.type), TypeName(b.type));
}

bool Equal(const Value& a, const Value& b) {
    if (a.type == b.type) {
        return RawEqual(a, b);
    }
    if (a.IsNumber() && b.IsNumber()) {
        // So 1 == 1.0 holds here, though RawEqual keeps the two apart as table keys. Integers
        // beyond 2^24 can lose their last digits: 16777217 equals 16777216.0.
        return a.AsFloat() == b.AsFloat();
    }
    return false;
}

int Compare(SQVM* vm, const Value& a, const Value& b) {
    if (a.type == T::Integer && b.type == T::Integer) {
        return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    }
    if (a.IsNumber() && b.IsNumber()) {
        const float x = a.AsFloat(), y = b.AsFloat();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.type == T::String && b.type == T::String) {
        int c = a.s->text.compare(b.s->text);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Values of other types can only be equal: true against true gives 0, but true against false
    // raises.
    if (a.type == b.type && RawEqual(a, b)) {
        return 0;
    }
    Raise(vm, "comparison between '%s' and '%s'", TypeName(a.type), TypeName(b.type));
}

}  // namespace Sq
