#include "tests/script/ScriptFixture.h"

#include <cstring>

#include "script/sqstdmath.h"

namespace ScriptTest {

namespace {

struct ReadCursor {
    const std::string* bytes;
    size_t pos;
};

SQInteger readFromString(SQUserPointer up, SQUserPointer dest, SQInteger size) {
    auto* c = static_cast<ReadCursor*>(up);
    size_t n = std::min(size_t(size), c->bytes->size() - c->pos);
    std::memcpy(dest, c->bytes->data() + c->pos, n);
    c->pos += n;
    return SQInteger(n);
}

SQInteger writeToString(SQUserPointer up, SQUserPointer data, SQInteger size) {
    static_cast<std::string*>(up)->append(static_cast<const char*>(data), size_t(size));
    return size;
}

}  // namespace

HSQUIRRELVM OpenMachine() {
    HSQUIRRELVM v = sq_open(512);
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    sq_pop(v, 1);
    return v;
}

std::string ValueText(HSQUIRRELVM v, SQInteger idx) {
    if (SQ_FAILED(sq_tostring(v, idx))) {
        return "<no value>";
    }
    const SQChar* s = nullptr;
    sq_getstring(v, -1, &s);
    std::string text = s ? s : "";
    sq_pop(v, 1);
    if (sq_gettype(v, idx) == OT_STRING) {
        return "\"" + text + "\"";
    }
    return text;
}

Outcome Run(HSQUIRRELVM v, const std::string& source) {
    Outcome out;
    SQInteger top = sq_gettop(v);
    if (SQ_FAILED(sq_compilebuffer(v, source.data(), SQInteger(source.size()), "test", SQFalse))) {
        sq_getlasterror(v);
        out.error = "compile: " + ValueText(v, -1);
        SQInteger line = 0;
        sq_getlasterrorpos(v, nullptr, &line, nullptr);
        out.line = line;
        sq_settop(v, top);
        return out;
    }
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse))) {
        sq_getlasterror(v);
        out.error = ValueText(v, -1);
        SQInteger line = 0;
        sq_getlasterrorpos(v, nullptr, &line, nullptr);
        out.line = line;
        sq_settop(v, top);
        return out;
    }
    out.ok = true;
    out.value = ValueText(v, -1);
    sq_settop(v, top);
    return out;
}

Outcome Run(const std::string& source) {
    HSQUIRRELVM v = OpenMachine();
    Outcome out = Run(v, source);
    sq_close(v);
    return out;
}

std::string CompileToStream(const std::string& source) {
    HSQUIRRELVM v = sq_open(64);
    std::string bytes;
    if (SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), SQInteger(source.size()), "stream", SQFalse))) {
        sq_writeclosure(v, writeToString, &bytes);
    }
    sq_close(v);
    return bytes;
}

SQRESULT ReadStream(HSQUIRRELVM v, const std::string& bytes) {
    ReadCursor cursor{&bytes, 0};
    return sq_readclosure(v, readFromString, &cursor);
}

}  // namespace ScriptTest
