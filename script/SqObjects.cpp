/*
 * Implements hashing, lookup, insertion and removal for script tables, and maps value types to
 * script names and API types. Set and Remove first look the key up; a search walks the nodes one
 * by one from the key's hash, wrapping at the end. It relies on a power-of-two size, tombstones
 * where keys were removed, and empty nodes to end the walk. Set may rebuild the nodes through
 * rehash_, which changes slot numbers and makes pointers from Find stale.
 */
#include "script/SqObjects.h"

#include <cmath>

namespace Sq {

uint32_t HashText(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h = (h ^ c) * 16777619u;
    }
    return h;
}

namespace {

uint32_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    // Tables use only the low bits of a hash, so the product's high bits are folded down into
    // them.
    x ^= x >> 33;
    return uint32_t(x);
}

}  // namespace

uint32_t Table::hashOf_(const Value& key) const {
    switch (key.type) {
    case T::Integer: return mix(uint64_t(uint32_t(key.i)) * 2 + 1);
    case T::Float: {
        uint32_t bits;
        std::memcpy(&bits, &key.f, sizeof bits);
        return mix(uint64_t(bits) * 3 + 7);
    }
    case T::Bool: return key.b ? 0x9e3779b9u : 0x7f4a7c15u;
    // Hashed by text, not by address: two long strings with the same text can be separate objects
    // and must reach the same node.
    case T::String: return key.s->Hash();
    default: return mix(reinterpret_cast<uintptr_t>(key.p));
    }
}

int32_t Table::findIndex_(const Value& key) const {
    if (nodes.empty()) {
        return -1;
    }
    if (key.type == T::String && key.s->Interned()) {
        // Interned strings (all names in scripts) compare by address.
        return findInterned_(key.s);
    }
    const uint32_t mask = uint32_t(nodes.size() - 1);
    for (uint32_t idx = hashOf_(key) & mask;; idx = (idx + 1) & mask) {
        const Node& n = nodes[idx];
        if (!n.used) {
            // An unused node with a null value ends the probe; a tombstone (bool value)
            // does not. The load limit keeps at least a quarter of the nodes empty.
            if (n.val.type == T::Null) {
                return -1;
            }
            continue;
        }
        if (RawEqual(n.key, key)) {
            return int32_t(idx);
        }
    }
}

void Table::rehash_(uint32_t capacity) {
    std::vector<Node> old = std::move(nodes);
    nodes.assign(capacity, Node{});
    // Set counts the nodes again as it puts them back, so both counters start from zero. The
    // capacity chosen by Set keeps them below the load limit, so this doesn't rehash a second
    // time.
    count = 0;
    tombstones = 0;
    for (Node& n : old) {
        if (n.used) {
            Set(n.key, n.val);
        }
    }
}

void Table::Set(const Value& key, const Value& val) {
    if (Value* existing = Find(key)) {
        *existing = val;
        return;
    }
    // Tombstones count as load. With 3 live keys in 4 nodes, 16 > 12 and the size becomes 8. With
    // 2 live keys and 4 tombstones in 8 nodes, 28 > 24 but the size stays 8: the rehash just drops
    // the tombstones.
    if ((count + tombstones + 1) * 4 > nodes.size() * 3) {
        uint32_t capacity = nodes.empty() ? 4 : uint32_t(nodes.size());
        while ((count + 1) * 2 > capacity) {
            capacity *= 2;
        }
        if (capacity == nodes.size() && tombstones == 0) {
            capacity *= 2;
        }
        rehash_(capacity);
    }
    const uint32_t mask = uint32_t(nodes.size() - 1);
    for (uint32_t idx = hashOf_(key) & mask;; idx = (idx + 1) & mask) {
        Node& n = nodes[idx];
        // Find has shown that the key is absent, so the first free node will do, a tombstone
        // included.
        if (!n.used) {
            if (n.val.type != T::Null) {
                --tombstones;
            }
            n.used = true;
            n.key = key;
            n.val = val;
            ++count;
            return;
        }
    }
}

bool Table::Remove(const Value& key, Value* removed) {
    int32_t idx = findIndex_(key);
    if (idx < 0) {
        return false;
    }
    Node* n = &nodes[size_t(idx)];
    if (removed) {
        *removed = n->val;
    }
    // The node can't just become empty: keys that probed past it would no longer be found. Nothing
    // moves, so an iteration by slot number can go on after a removal.
    n->used = false;
    n->key = Value();
    n->val = Value::Bool(true);   // tombstone
    --count;
    ++tombstones;
    return true;
}

void Table::Clear() {
    nodes.clear();
    count = 0;
    tombstones = 0;
}

int32_t Table::NextSlot(uint32_t index) const {
    for (uint32_t k = index; k < nodes.size(); ++k) {
        if (nodes[k].used) {
            return int32_t(k);
        }
    }
    return -1;
}

const char* TypeName(T t) {
    switch (t) {
    case T::Null: return "null";
    case T::Integer: return "integer";
    case T::Float: return "float";
    case T::Bool: return "bool";
    case T::UserPointer: return "userpointer";
    case T::String: return "string";
    case T::Table: return "table";
    case T::Array: return "array";
    case T::Closure: return "function";
    // Scripts see both closure types under one name; ApiType tells them apart.
    case T::NativeClosure: return "function";
    case T::Proto: return "funcproto";
    case T::Upval: return "outer";
    }
    return "unknown";
}

SQObjectType ApiType(T t) {
    switch (t) {
    case T::Null: return OT_NULL;
    case T::Integer: return OT_INTEGER;
    case T::Float: return OT_FLOAT;
    case T::Bool: return OT_BOOL;
    case T::UserPointer: return OT_USERPOINTER;
    case T::String: return OT_STRING;
    case T::Table: return OT_TABLE;
    case T::Array: return OT_ARRAY;
    case T::Closure: return OT_CLOSURE;
    case T::NativeClosure: return OT_NATIVECLOSURE;
    case T::Proto: return OT_FUNCPROTO;
    case T::Upval: return OT_NULL;
    }
    return OT_NULL;
}

}  // namespace Sq
