// Values and heap objects of the script machine.
// Every heap object belongs to exactly one machine and lives on its object list; the
// machine's mark-and-sweep collector frees what its roots no longer reach. Strings are
// interned per machine, so equal strings are the same object.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "script/squirrel.h"

namespace Sq {

enum class T : uint8_t {
    Null,
    Integer,
    Float,
    Bool,
    UserPointer,
    String,
    Table,
    Array,
    Closure,
    NativeClosure,
    Proto,
    Upval,
};

struct Obj;
struct String;
struct Table;
struct Array;
struct Closure;
struct NativeClosure;
struct Proto;

// A value is a type tag and one payload word. Every write fills the whole word and every
// copy moves the tag and the word separately: a 16-byte copy of a value that was just stored
// as a tag byte and a word (or a word read back after a narrower store) cannot be forwarded
// from the store buffer and stalls the interpreter for a dozen cycles.
struct Value {
    T type = T::Null;
    union {
        int32_t i;
        float f;
        bool b;
        void* p;
        Obj* o;
        String* s;
        Table* t;
        Array* a;
        Closure* c;
        NativeClosure* nc;
        uint64_t word;   // the whole payload, as written and copied
    };

    Value() : word(0) {}
    Value(const Value& v) noexcept : type(v.type), word(v.word) {}
    Value& operator=(const Value& v) noexcept {
        type = v.type;
        word = v.word;
        return *this;
    }
    static Value Int(int32_t v) { Value r; r.type = T::Integer; r.word = uint32_t(v); return r; }
    static Value Flt(float v) { Value r; r.type = T::Float; r.word = std::bit_cast<uint32_t>(v); return r; }
    static Value Bool(bool v) { Value r; r.type = T::Bool; r.word = v ? 1u : 0u; return r; }
    static Value Ptr(void* v) { Value r; r.type = T::UserPointer; r.p = v; return r; }
    static Value Object(T type, Obj* o) { Value r; r.type = type; r.o = o; return r; }
    // Replaces an integer's payload in place (the tag stays).
    void SetInt(int32_t v) { word = uint32_t(v); }

    bool IsNull() const { return type == T::Null; }
    bool IsObject() const { return type >= T::String; }
    bool IsNumber() const { return type == T::Integer || type == T::Float; }
    // Script truth: null, false, 0 and 0.0 are false.
    bool Truthy() const {
        switch (type) {
        case T::Null: return false;
        case T::Integer: return i != 0;
        case T::Float: return f != 0.0f;
        case T::Bool: return b;
        default: return true;
        }
    }
    float AsFloat() const { return type == T::Integer ? static_cast<float>(i) : f; }
};

// Raw identity: same type and same payload; strings by their text.
bool RawEqual(const Value& a, const Value& b);

struct Obj {
    Obj* next = nullptr;
    T type;
    bool marked = false;
    explicit Obj(T t) : type(t) {}
    virtual ~Obj() = default;
};

uint32_t HashText(std::string_view s);

// Strings up to this length are interned (one object per text, compared by address);
// longer ones are not, so that building long texts does not hash each intermediate.
constexpr size_t kInternLimit = 40;

struct String : Obj {
    std::string text;
    // The node where a table last found this string as a key. Only a guess: a lookup checks
    // the node's key before it trusts it, so a stale or foreign hint costs one probe.
    mutable uint32_t slotHint = 0;
    String(std::string&& s) : Obj(T::String), text(std::move(s)) {}
    bool Interned() const { return text.size() <= kInternLimit; }
    uint32_t Hash() const {
        if (!hashed_) {
            hash_ = HashText(text);
            hashed_ = true;
        }
        return hash_;
    }

private:
    mutable uint32_t hash_ = 0;
    mutable bool hashed_ = false;
};

inline bool SameString(const String* a, const String* b) {
    return a == b || (!a->Interned() && a->text == b->text);
}

inline bool RawEqual(const Value& a, const Value& b) {
    if (a.type != b.type) {
        return false;
    }
    switch (a.type) {
    case T::Null: return true;
    case T::Integer: return a.i == b.i;
    case T::Float: return a.f == b.f;
    case T::Bool: return a.b == b.b;
    case T::String: return SameString(a.s, b.s);
    default: return a.p == b.p;
    }
}

// Open-addressing hash table with linear probing. Slots are visited in storage order by
// iteration; an iteration that outlives a rehash stays within bounds.
struct Table : Obj {
    struct Node {
        Value key;
        Value val;
        bool used = false;
    };
    std::vector<Node> nodes;   // size is zero or a power of two
    uint32_t count = 0;
    uint32_t tombstones = 0;
    Table* delegate = nullptr;   // asked for the keys this table lacks (setdelegate); never a loop

    Table() : Obj(T::Table) {}
    const Value* Find(const Value& key) const;
    Value* Find(const Value& key);
    // Find for an interned string key (the names in scripts), inlined in the interpreter.
    const Value* FindInterned(const String* key) const;
    // Inserts or replaces; the key must not be null.
    void Set(const Value& key, const Value& val);
    bool Remove(const Value& key, Value* removed);
    void Clear();
    // The next used slot at or after index, or -1.
    int32_t NextSlot(uint32_t index) const;

private:
    uint32_t hashOf_(const Value& key) const;
    int32_t findIndex_(const Value& key) const;
    int32_t findInterned_(const String* key) const;
    void rehash_(uint32_t capacity);
};

struct Array : Obj {
    std::vector<Value> items;
    Array() : Obj(T::Array) {}
};

struct UpvalDesc {
    bool inStack;      // a register of the enclosing function, else one of its upvalues
    uint16_t index;
};

// A compiled function: immutable once built (by the compiler or the stream reader) and
// checked by the verifier before any machine runs it.
struct Proto : Obj {
    String* name = nullptr;
    String* source = nullptr;
    std::vector<uint32_t> code;
    std::vector<uint32_t> lines;     // one per instruction
    std::vector<Value> constants;    // null, integer, float, bool or string
    std::vector<Proto*> protos;
    std::vector<UpvalDesc> upvals;
    uint16_t nparams = 1;            // `this` included
    uint16_t ndefaults = 0;          // the last ndefaults parameters have defaults
    uint16_t stackSize = 1;
    bool varargs = false;
    Proto() : Obj(T::Proto) {}
};

struct Upval : Obj {
    Value* v;            // the live slot: a stack register while open, else &closed
    Value closed;
    Upval* nextOpen = nullptr;
    Upval() : Obj(T::Upval), v(&closed) {}
};

struct Closure : Obj {
    Proto* proto;
    std::vector<Upval*> upvals;
    std::vector<Value> defaults;
    explicit Closure(Proto* p) : Obj(T::Closure), proto(p) {}
};

struct NativeClosure : Obj {
    SQFUNCTION fn;
    std::vector<Value> outers;
    int32_t nparamscheck = 0;
    String* name = nullptr;
    explicit NativeClosure(SQFUNCTION f) : Obj(T::NativeClosure), fn(f) {}
};

inline int32_t Table::findInterned_(const String* key) const {
    const size_t size = nodes.size();
    if (key->slotHint < size) {
        const Node& n = nodes[key->slotHint];
        if (n.used && n.key.s == key && n.key.type == T::String) {
            return int32_t(key->slotHint);
        }
    }
    if (size == 0) {
        return -1;
    }
    const uint32_t mask = uint32_t(size - 1);
    for (uint32_t idx = key->Hash() & mask;; idx = (idx + 1) & mask) {
        const Node& n = nodes[idx];
        if (n.used) {
            if (n.key.s == key && n.key.type == T::String) {
                key->slotHint = idx;
                return int32_t(idx);
            }
        } else if (n.val.type == T::Null) {
            return -1;
        }
    }
}

inline const Value* Table::FindInterned(const String* key) const {
    const int32_t idx = findInterned_(key);
    return idx < 0 ? nullptr : &nodes[size_t(idx)].val;
}

inline const Value* Table::Find(const Value& key) const {
    const int32_t idx = key.type == T::String && key.s->Interned() ? findInterned_(key.s) : findIndex_(key);
    return idx < 0 ? nullptr : &nodes[size_t(idx)].val;
}

inline Value* Table::Find(const Value& key) {
    return const_cast<Value*>(static_cast<const Table*>(this)->Find(key));
}

// The name of a value's type as typeof reports it.
const char* TypeName(T t);
SQObjectType ApiType(T t);

}  // namespace Sq
