// The base functions of the root table and the default delegates: the methods that strings,
// numbers, tables, arrays and functions answer to when a slot of that name is missing.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "script/SqVM.h"

namespace Sq {

namespace {

uint32_t argCount(SQVM* v) { return v->top - v->apiBase; }
Value self(SQVM* v) { return v->stack[v->apiBase]; }
// `this` of the expected type; a delegate method may be called with any `this`.
Value selfOf(SQVM* v, T type) {
    Value s = self(v);
    if (s.type != type) {
        Raise(v, "'this' is a %s, %s expected", TypeName(s.type), TypeName(type));
    }
    return s;
}
Value arg(SQVM* v, uint32_t k) { return k < argCount(v) ? v->stack[v->apiBase + k] : Value(); }
SQInteger result(SQVM* v, const Value& val) {
    Push(v, val);
    return 1;
}

int32_t intArg(SQVM* v, uint32_t k, const char* what) {
    Value a = arg(v, k);
    if (a.type == T::Integer) {
        return a.i;
    }
    if (a.type == T::Float) {
        return ToInteger(a.f);
    }
    Raise(v, "%s: integer expected, got %s", what, TypeName(a.type));
}

void registerIn(SQVM* v, Table* t, const char* name, SQFUNCTION fn, int32_t nparams) {
    NativeClosure* nc = NewNative(v, fn, name);
    nc->nparamscheck = nparams;
    t->Set(StrValue(v, name), Value::Object(T::NativeClosure, nc));
}

// Resolves slice bounds: negative values count from the end.
void sliceBounds(SQVM* v, int64_t length, int64_t& start, int64_t& end) {
    start = argCount(v) > 1 ? intArg(v, 1, "slice") : 0;
    end = argCount(v) > 2 ? intArg(v, 2, "slice") : length;
    if (start < 0) start += length;
    if (end < 0) end += length;
    if (start < 0 || end > length || start > end) {
        Raise(v, "slice out of range");
    }
}

// Parses the whole text as a number (integer, hex integer or float).
bool parseNumber(const std::string& text, Value& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    const char* s = text.c_str();
    const char* digits = (*s == '-' || *s == '+') ? s + 1 : s;
    const int base = (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) ? 16 : 10;
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(s, &end, base);
    if (*end == '\0' && errno == 0) {
        out = Value::Int(int32_t(n));
        return true;
    }
    float f = std::strtof(s, &end);
    if (*end == '\0') {
        out = Value::Flt(f);
        return true;
    }
    return false;
}

// ---- root functions

SQInteger base_print(HSQUIRRELVM v) {
    std::string text = ToText(v, arg(v, 1));
    if (v->printFunc) {
        v->printFunc(v, "%s", text.c_str());
    }
    return 0;
}

SQInteger base_error(HSQUIRRELVM v) {
    std::string text = ToText(v, arg(v, 1));
    if (v->errorFunc) {
        v->errorFunc(v, "%s", text.c_str());
    }
    return 0;
}

SQInteger base_assert(HSQUIRRELVM v) {
    if (!arg(v, 1).Truthy()) {
        if (argCount(v) > 2) {
            RaiseValue(v, arg(v, 2));
        }
        Raise(v, "assertion failed");
    }
    return 0;
}

SQInteger base_array(HSQUIRRELVM v) {
    int32_t n = intArg(v, 1, "array");
    if (n < 0 || uint32_t(n) > kMaxStack * 16u) {
        Raise(v, "array: bad size %d", n);
    }
    Array* a = NewArray(v, size_t(n));
    std::fill(a->items.begin(), a->items.end(), arg(v, 2));
    return result(v, Value::Object(T::Array, a));
}

SQInteger base_type(HSQUIRRELVM v) { return result(v, StrValue(v, TypeName(arg(v, 1).type))); }
SQInteger base_getroottable(HSQUIRRELVM v) { return result(v, Value::Object(T::Table, v->root)); }

// ---- numbers (integer, float, bool)

SQInteger num_tointeger(HSQUIRRELVM v) {
    Value s = self(v);
    switch (s.type) {
    case T::Integer: return result(v, s);
    case T::Float: return result(v, Value::Int(ToInteger(s.f)));
    case T::Bool: return result(v, Value::Int(s.b ? 1 : 0));
    default: return result(v, Value());
    }
}

SQInteger num_tofloat(HSQUIRRELVM v) {
    Value s = self(v);
    switch (s.type) {
    case T::Integer: return result(v, Value::Flt(float(s.i)));
    case T::Float: return result(v, s);
    case T::Bool: return result(v, Value::Flt(s.b ? 1.0f : 0.0f));
    default: return result(v, Value());
    }
}

SQInteger any_tostring(HSQUIRRELVM v) { return result(v, ToStringValue(v, self(v))); }

SQInteger num_tochar(HSQUIRRELVM v) {
    Value s = self(v);
    int32_t code = s.type == T::Float ? ToInteger(s.f) : s.type == T::Integer ? s.i : 0;
    char c = char(code);
    return result(v, StrValue(v, std::string_view(&c, 1)));
}

// ---- strings

SQInteger str_len(HSQUIRRELVM v) { return result(v, Value::Int(int32_t(selfOf(v, T::String).s->text.size()))); }

SQInteger str_tointeger(HSQUIRRELVM v) {
    Value n;
    if (!parseNumber(selfOf(v, T::String).s->text, n)) {
        Raise(v, "cannot convert the string");
    }
    return result(v, n.type == T::Float ? Value::Int(ToInteger(n.f)) : n);
}

SQInteger str_tofloat(HSQUIRRELVM v) {
    Value n;
    if (!parseNumber(selfOf(v, T::String).s->text, n)) {
        Raise(v, "cannot convert the string");
    }
    return result(v, Value::Flt(n.AsFloat()));
}

SQInteger str_slice(HSQUIRRELVM v) {
    const std::string& text = selfOf(v, T::String).s->text;
    int64_t start, end;
    sliceBounds(v, int64_t(text.size()), start, end);
    return result(v, StrValue(v, std::string_view(text).substr(size_t(start), size_t(end - start))));
}

SQInteger str_find(HSQUIRRELVM v) {
    Value needle = arg(v, 1);
    if (needle.type != T::String) {
        Raise(v, "find: string expected");
    }
    int32_t from = argCount(v) > 2 ? intArg(v, 2, "find") : 0;
    const std::string& text = selfOf(v, T::String).s->text;
    if (from < 0 || size_t(from) > text.size()) {
        Raise(v, "find: start index out of range");
    }
    size_t at = text.find(needle.s->text, size_t(from));
    return result(v, at == std::string::npos ? Value() : Value::Int(int32_t(at)));
}

SQInteger str_tolower(HSQUIRRELVM v) {
    std::string text = selfOf(v, T::String).s->text;
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return result(v, StrValue(v, text));
}

SQInteger str_toupper(HSQUIRRELVM v) {
    std::string text = selfOf(v, T::String).s->text;
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return result(v, StrValue(v, text));
}

// ---- tables

SQInteger tab_len(HSQUIRRELVM v) { return result(v, Value::Int(int32_t(selfOf(v, T::Table).t->count))); }

SQInteger tab_rawget(HSQUIRRELVM v) {
    const Value* found = selfOf(v, T::Table).t->Find(arg(v, 1));
    if (!found) {
        Raise(v, "the index '%s' does not exist", KeyText(v, arg(v, 1)).c_str());
    }
    return result(v, *found);
}

SQInteger tab_rawset(HSQUIRRELVM v) {
    NewSlot(v, self(v), arg(v, 1), arg(v, 2));
    return result(v, self(v));
}

SQInteger tab_rawdelete(HSQUIRRELVM v) {
    Value removed;
    selfOf(v, T::Table).t->Remove(arg(v, 1), &removed);
    return result(v, removed);
}

SQInteger tab_rawin(HSQUIRRELVM v) { return result(v, Value::Bool(selfOf(v, T::Table).t->Find(arg(v, 1)) != nullptr)); }

SQInteger tab_clear(HSQUIRRELVM v) {
    selfOf(v, T::Table).t->Clear();
    return result(v, self(v));
}

// Reads of keys the table lacks go to the delegate (and its delegates); null removes it.
// A delegate that would lead back to the table is refused, so every lookup ends.
SQInteger tab_setdelegate(HSQUIRRELVM v) {
    Table* table = selfOf(v, T::Table).t;
    const Value d = arg(v, 1);
    if (d.type != T::Table && d.type != T::Null) {
        Raise(v, "setdelegate: table or null expected, got %s", TypeName(d.type));
    }
    Table* delegate = d.type == T::Table ? d.t : nullptr;
    for (const Table* link = delegate; link != nullptr; link = link->delegate) {
        if (link == table) {
            Raise(v, "setdelegate: the delegate chain would lead back to the table");
        }
    }
    table->delegate = delegate;
    return result(v, self(v));
}

SQInteger tab_getdelegate(HSQUIRRELVM v) {
    Table* delegate = selfOf(v, T::Table).t->delegate;
    return result(v, delegate != nullptr ? Value::Object(T::Table, delegate) : Value());
}

// ---- arrays

std::vector<Value>& items(SQVM* v) { return selfOf(v, T::Array).a->items; }

SQInteger arr_len(HSQUIRRELVM v) { return result(v, Value::Int(int32_t(items(v).size()))); }

SQInteger arr_append(HSQUIRRELVM v) {
    if (items(v).size() >= kMaxStack * 16u) {
        Raise(v, "array too large");
    }
    items(v).push_back(arg(v, 1));
    return result(v, self(v));
}

SQInteger arr_extend(HSQUIRRELVM v) {
    Value other = arg(v, 1);
    if (other.type != T::Array) {
        Raise(v, "extend: array expected");
    }
    std::vector<Value> copy = other.a->items;
    if (items(v).size() + copy.size() >= kMaxStack * 16u) {
        Raise(v, "array too large");
    }
    items(v).insert(items(v).end(), copy.begin(), copy.end());
    return result(v, self(v));
}

SQInteger arr_pop(HSQUIRRELVM v) {
    if (items(v).empty()) {
        Raise(v, "empty array");
    }
    Value last = items(v).back();
    items(v).pop_back();
    return result(v, last);
}

SQInteger arr_top(HSQUIRRELVM v) {
    if (items(v).empty()) {
        Raise(v, "empty array");
    }
    return result(v, items(v).back());
}

SQInteger arr_insert(HSQUIRRELVM v) {
    int32_t idx = intArg(v, 1, "insert");
    if (idx < 0 || size_t(idx) > items(v).size()) {
        Raise(v, "index out of range");
    }
    items(v).insert(items(v).begin() + idx, arg(v, 2));
    return result(v, self(v));
}

SQInteger arr_remove(HSQUIRRELVM v) {
    int32_t idx = intArg(v, 1, "remove");
    if (idx < 0 || size_t(idx) >= items(v).size()) {
        Raise(v, "index out of range");
    }
    Value removed = items(v)[size_t(idx)];
    items(v).erase(items(v).begin() + idx);
    return result(v, removed);
}

SQInteger arr_resize(HSQUIRRELVM v) {
    int32_t n = intArg(v, 1, "resize");
    if (n < 0 || uint32_t(n) > kMaxStack * 16u) {
        Raise(v, "resize: bad size %d", n);
    }
    items(v).resize(size_t(n), arg(v, 2));
    return result(v, self(v));
}

SQInteger arr_reverse(HSQUIRRELVM v) {
    std::reverse(items(v).begin(), items(v).end());
    return result(v, self(v));
}

SQInteger arr_slice(HSQUIRRELVM v) {
    int64_t start, end;
    sliceBounds(v, int64_t(items(v).size()), start, end);
    Array* a = NewArray(v, 0);
    a->items.assign(items(v).begin() + start, items(v).begin() + end);
    return result(v, Value::Object(T::Array, a));
}

SQInteger arr_clear(HSQUIRRELVM v) {
    items(v).clear();
    return result(v, self(v));
}

SQInteger arr_find(HSQUIRRELVM v) {
    const std::vector<Value>& list = items(v);
    for (size_t k = 0; k < list.size(); ++k) {
        if (Equal(list[k], arg(v, 1))) {
            return result(v, Value::Int(int32_t(k)));
        }
    }
    return result(v, Value());
}

// Compares two values with the script's function (at stack slot cmpSlot) or the default
// ordering. The script may do anything meanwhile; the values stay rooted on the stack.
bool sortLess(SQVM* v, uint32_t cmpSlot, const Value& a, const Value& b) {
    if (cmpSlot == 0) {
        return Compare(v, a, b) < 0;
    }
    const uint32_t funcSlot = v->top;
    Push(v, v->stack[cmpSlot]);
    Push(v, Value::Object(T::Table, v->root));
    Push(v, a);
    Push(v, b);
    Value r;
    CallValue(v, funcSlot, 3, r);
    v->top = funcSlot;
    if (r.type != T::Integer && r.type != T::Float) {
        Raise(v, "sort: the compare function must return a number");
    }
    return r.AsFloat() < 0;
}

// A merge sort: well defined whatever the compare function answers.
SQInteger arr_sort(HSQUIRRELVM v) {
    uint32_t cmpSlot = 0;
    if (argCount(v) > 1) {
        Value f = arg(v, 1);
        if (f.type != T::Closure && f.type != T::NativeClosure) {
            Raise(v, "sort: function expected");
        }
        cmpSlot = v->apiBase + 1;
    }
    const size_t n = items(v).size();
    // Work arrays live on the stack so the collector sees them during compare calls.
    Array* work = NewArray(v, 0);
    work->items = items(v);
    Push(v, Value::Object(T::Array, work));
    Array* tmp = NewArray(v, n);
    Push(v, Value::Object(T::Array, tmp));
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                Value a = work->items[i], b = work->items[j];
                if (sortLess(v, cmpSlot, b, a)) {
                    tmp->items[k++] = b;
                    ++j;
                } else {
                    tmp->items[k++] = a;
                    ++i;
                }
            }
            while (i < mid) tmp->items[k++] = work->items[i++];
            while (j < hi) tmp->items[k++] = work->items[j++];
        }
        std::swap(work->items, tmp->items);
    }
    items(v) = work->items;
    return result(v, self(v));
}

// ---- functions over the elements

// `this` and the function argument of map, apply, reduce and filter, checked before any call.
void requireFunction(SQVM* v, const char* what) {
    items(v);
    const Value f = arg(v, 1);
    if (f.type != T::Closure && f.type != T::NativeClosure) {
        Raise(v, "%s: function expected, got %s", what, TypeName(f.type));
    }
}

// Calls the function argument with the root table as `this` and one or two values. A
// function of another arity raises "wrong number of parameters" from the call itself.
Value callElementFunction(SQVM* v, const Value& a, const Value* b = nullptr) {
    const uint32_t funcSlot = v->top;
    Push(v, arg(v, 1));
    Push(v, Value::Object(T::Table, v->root));
    Push(v, a);
    if (b != nullptr) {
        Push(v, *b);
    }
    Value r;
    CallValue(v, funcSlot, b != nullptr ? 3 : 2, r);
    v->top = funcSlot;
    return r;
}

// The function may change the array while it runs: every step reads the live length and
// element, so a shrinking array ends the walk early instead of reading past its end.
bool elementAt(SQVM* v, size_t k, Value& out) {
    const std::vector<Value>& list = items(v);
    if (k >= list.size()) {
        return false;
    }
    out = list[k];
    return true;
}

// The checks, then the new array the results go to, rooted on the stack while the function runs.
Array* collectInto(SQVM* v, const char* what) {
    requireFunction(v, what);
    Array* collected = NewArray(v, 0);
    Push(v, Value::Object(T::Array, collected));
    return collected;
}

SQInteger arr_map(HSQUIRRELVM v) {
    Array* mapped = collectInto(v, "map");
    Value element;
    for (size_t k = 0; elementAt(v, k, element); ++k) {
        mapped->items.push_back(callElementFunction(v, element));
    }
    return result(v, Value::Object(T::Array, mapped));
}

SQInteger arr_apply(HSQUIRRELVM v) {
    requireFunction(v, "apply");
    Value element;
    for (size_t k = 0; elementAt(v, k, element); ++k) {
        Value r = callElementFunction(v, element);
        if (k < items(v).size()) {
            items(v)[k] = r;
        }
    }
    return result(v, self(v));
}

// Folds from the left: null for an empty array, the element itself for a single one.
SQInteger arr_reduce(HSQUIRRELVM v) {
    requireFunction(v, "reduce");
    Value accumulated;
    if (!elementAt(v, 0, accumulated)) {
        return result(v, Value());
    }
    const uint32_t accumulatorSlot = v->top;
    Push(v, accumulated);   // rooted while the function runs
    Value element;
    for (size_t k = 1; elementAt(v, k, element); ++k) {
        Value r = callElementFunction(v, v->stack[accumulatorSlot], &element);
        v->stack[accumulatorSlot] = r;
    }
    return result(v, v->stack[accumulatorSlot]);
}

// Keeps the elements for which the function, given the index and the element, answers true.
SQInteger arr_filter(HSQUIRRELVM v) {
    Array* kept = collectInto(v, "filter");
    Value element;
    for (size_t k = 0; elementAt(v, k, element); ++k) {
        if (callElementFunction(v, Value::Int(int32_t(k)), &element).Truthy()) {
            kept->items.push_back(element);
        }
    }
    return result(v, Value::Object(T::Array, kept));
}

// ---- functions

SQInteger fn_call(HSQUIRRELVM v) {
    const uint32_t n = argCount(v);
    const uint32_t funcSlot = v->top;
    Push(v, self(v));
    if (n < 2) {
        Push(v, Value::Object(T::Table, v->root));
    }
    for (uint32_t k = 1; k < n; ++k) {
        Push(v, v->stack[v->apiBase + k]);
    }
    Value r;
    CallValue(v, funcSlot, n < 2 ? 1 : n - 1, r);
    v->top = funcSlot;
    return result(v, r);
}

SQInteger fn_acall(HSQUIRRELVM v) {
    Value list = arg(v, 1);
    if (list.type != T::Array || list.a->items.empty()) {
        Raise(v, "acall: array with the environment first expected");
    }
    const uint32_t funcSlot = v->top;
    Push(v, self(v));
    const size_t count = list.a->items.size();
    if (count > 200) {
        Raise(v, "acall: too many arguments");
    }
    for (size_t k = 0; k < count; ++k) {
        Push(v, list.a->items[k]);
    }
    Value r;
    CallValue(v, funcSlot, uint32_t(count), r);
    v->top = funcSlot;
    return result(v, r);
}

}  // namespace

void RegisterBaseLib(SQVM* v) {
    Table* root = v->root;
    registerIn(v, root, "print", base_print, 2);
    registerIn(v, root, "error", base_error, 2);
    registerIn(v, root, "assert", base_assert, -2);
    registerIn(v, root, "array", base_array, -2);
    registerIn(v, root, "type", base_type, 2);
    registerIn(v, root, "getroottable", base_getroottable, 1);

    v->numberDelegate = NewTable(v);
    registerIn(v, v->numberDelegate, "tointeger", num_tointeger, 1);
    registerIn(v, v->numberDelegate, "tofloat", num_tofloat, 1);
    registerIn(v, v->numberDelegate, "tostring", any_tostring, 1);
    registerIn(v, v->numberDelegate, "tochar", num_tochar, 1);

    v->stringDelegate = NewTable(v);
    registerIn(v, v->stringDelegate, "len", str_len, 1);
    registerIn(v, v->stringDelegate, "tointeger", str_tointeger, 1);
    registerIn(v, v->stringDelegate, "tofloat", str_tofloat, 1);
    registerIn(v, v->stringDelegate, "tostring", any_tostring, 1);
    registerIn(v, v->stringDelegate, "slice", str_slice, -1);
    registerIn(v, v->stringDelegate, "find", str_find, -2);
    registerIn(v, v->stringDelegate, "tolower", str_tolower, 1);
    registerIn(v, v->stringDelegate, "toupper", str_toupper, 1);

    v->tableDelegate = NewTable(v);
    registerIn(v, v->tableDelegate, "len", tab_len, 1);
    registerIn(v, v->tableDelegate, "rawget", tab_rawget, 2);
    registerIn(v, v->tableDelegate, "rawset", tab_rawset, 3);
    registerIn(v, v->tableDelegate, "rawdelete", tab_rawdelete, 2);
    registerIn(v, v->tableDelegate, "rawin", tab_rawin, 2);
    registerIn(v, v->tableDelegate, "clear", tab_clear, 1);
    registerIn(v, v->tableDelegate, "setdelegate", tab_setdelegate, 2);
    registerIn(v, v->tableDelegate, "getdelegate", tab_getdelegate, 1);
    registerIn(v, v->tableDelegate, "tostring", any_tostring, 1);

    v->arrayDelegate = NewTable(v);
    registerIn(v, v->arrayDelegate, "len", arr_len, 1);
    registerIn(v, v->arrayDelegate, "append", arr_append, 2);
    registerIn(v, v->arrayDelegate, "push", arr_append, 2);
    registerIn(v, v->arrayDelegate, "extend", arr_extend, 2);
    registerIn(v, v->arrayDelegate, "pop", arr_pop, 1);
    registerIn(v, v->arrayDelegate, "top", arr_top, 1);
    registerIn(v, v->arrayDelegate, "insert", arr_insert, 3);
    registerIn(v, v->arrayDelegate, "remove", arr_remove, 2);
    registerIn(v, v->arrayDelegate, "resize", arr_resize, -2);
    registerIn(v, v->arrayDelegate, "sort", arr_sort, -1);
    registerIn(v, v->arrayDelegate, "reverse", arr_reverse, 1);
    registerIn(v, v->arrayDelegate, "slice", arr_slice, -1);
    registerIn(v, v->arrayDelegate, "clear", arr_clear, 1);
    registerIn(v, v->arrayDelegate, "find", arr_find, 2);
    registerIn(v, v->arrayDelegate, "map", arr_map, 2);
    registerIn(v, v->arrayDelegate, "apply", arr_apply, 2);
    registerIn(v, v->arrayDelegate, "reduce", arr_reduce, 2);
    registerIn(v, v->arrayDelegate, "filter", arr_filter, 2);
    registerIn(v, v->arrayDelegate, "tostring", any_tostring, 1);

    v->closureDelegate = NewTable(v);
    registerIn(v, v->closureDelegate, "call", fn_call, -1);
    registerIn(v, v->closureDelegate, "acall", fn_acall, 2);
    registerIn(v, v->closureDelegate, "tostring", any_tostring, 1);
}

}  // namespace Sq
