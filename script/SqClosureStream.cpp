/*
 * Turns the function tree of a script closure into a byte stream and back, through callbacks
 * supplied by the caller. sq_writeclosure checks the closure on the stack and walks its Proto
 * depth-first with Writer; sq_readclosure rebuilds the same tree with Reader, has VerifyProto
 * accept it and then pushes a closure over it. Reader must consume fields in exactly the order
 * Writer produces them, since apart from a few markers nothing in the stream names a field.
 * Problems found inside either class are thrown as StreamFailure and become script errors in the
 * two C functions.
 */
#include "script/SqClosureStream.h"

#include <cstring>
#include <new>
#include <string>

#include "script/SqVM.h"
#include "script/SqVerifier.h"

using namespace Sq;

namespace {

// Carries a message from any recursion depth to the catch blocks of the two C functions, so it
// never leaves this code as an exception.
struct StreamFailure {
    std::string message;
};

class Writer {
public:
    Writer(SQWRITEFUNC fn, SQUserPointer up) : fn_(fn), up_(up) {}

    void Bytes(const void* data, size_t n) {
        if (n == 0) {
            return;
        }
        // A short count, including a negative one, ends the whole write; the remainder is not
        // retried.
        if (fn_(up_, const_cast<void*>(data), SQInteger(n)) != SQInteger(n)) {
            throw StreamFailure{"io error: short write"};
        }
    }
    void U8(uint8_t x) { Bytes(&x, 1); }
    void U16(uint16_t x) { uint8_t b[2] = {uint8_t(x), uint8_t(x >> 8)}; Bytes(b, 2); }
    void U32(uint32_t x) {
        uint8_t b[4] = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
        Bytes(b, 4);
    }
    void Text(const std::string& s) {
        U32(uint32_t(s.size()));
        Bytes(s.data(), s.size());
    }

    void Function(const Proto* p) {
        Bytes("FUNC", 4);
        // A missing name is stored as an empty string, and Reader gives the rebuilt function an
        // empty string object in its place.
        Text(p->name ? p->name->text : std::string());
        Text(p->source ? p->source->text : std::string());
        U16(p->nparams);
        U16(p->ndefaults);
        U16(p->stackSize);
        U8(p->varargs ? 1 : 0);
        U8(0);
        U32(uint32_t(p->constants.size()));
        for (const Value& k : p->constants) {
            switch (k.type) {
            case T::Null: U8(0); break;
            case T::Integer: U8(1); U32(uint32_t(k.i)); break;
            case T::Float: {
                // The bit pattern is copied rather than the value converted, so negative zero and
                // NaN payloads survive.
                uint32_t bits;
                std::memcpy(&bits, &k.f, 4);
                U8(2);
                U32(bits);
                break;
            }
            case T::Bool: U8(3); U8(k.b ? 1 : 0); break;
            case T::String: U8(4); Text(k.s->text); break;
            default: throw StreamFailure{"cannot write a constant of this type"};
            }
        }
        U32(uint32_t(p->upvals.size()));
        for (const UpvalDesc& u : p->upvals) {
            U8(u.inStack ? 1 : 0);
            U16(u.index);
        }
        U32(uint32_t(p->code.size()));
        for (uint32_t ins : p->code) {
            U32(ins);
        }
        // No count precedes the lines: the reader takes as many as there were instructions, so
        // lines and code must have equal length.
        for (uint32_t line : p->lines) {
            U32(line);
        }
        U32(uint32_t(p->protos.size()));
        for (const Proto* child : p->protos) {
            Function(child);
        }
    }

private:
    SQWRITEFUNC fn_;
    SQUserPointer up_;
};

class Reader {
public:
    Reader(SQVM* vm, SQREADFUNC fn, SQUserPointer up) : vm_(vm), fn_(fn), up_(up) {}

    void Bytes(void* data, size_t n) {
        if (n == 0) {
            return;
        }
        // Counted before the callback runs, so a request that would pass the limit reads nothing;
        // a total of exactly kMaxStreamBytes is accepted.
        total_ += n;
        if (total_ > kMaxStreamBytes) {
            throw StreamFailure{"stream too large"};
        }
        SQInteger got = fn_(up_, data, SQInteger(n));
        if (got != SQInteger(n)) {
            throw StreamFailure{"unexpected end of stream"};
        }
    }
    uint8_t U8() { uint8_t b; Bytes(&b, 1); return b; }
    uint16_t U16() { uint8_t b[2]; Bytes(b, 2); return uint16_t(b[0] | (b[1] << 8)); }
    uint32_t U32() {
        uint8_t b[4];
        Bytes(b, 4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    void Marker(const char* expected, const char* what) {
        char m[4];
        Bytes(m, 4);
        if (std::memcmp(m, expected, 4) != 0) {
            throw StreamFailure{std::string("bad stream: ") + what + " marker expected"};
        }
    }
    std::string Text() {
        uint32_t n = U32();
        if (n > kMaxStreamString) {
            throw StreamFailure{"bad stream: string too long"};
        }
        std::string s;
        // Read in chunks so that a false length in a short stream allocates little.
        char chunk[4096];
        while (n > 0) {
            // A length of 5000 is read as 4096 bytes and then 904.
            uint32_t take = n < sizeof chunk ? n : uint32_t(sizeof chunk);
            Bytes(chunk, take);
            s.append(chunk, take);
            n -= take;
        }
        return s;
    }
    // Checks a count before a loop relies on it; a value equal to the limit passes.
    uint32_t Count(uint32_t limit, const char* what) {
        uint32_t n = U32();
        if (n > limit) {
            throw StreamFailure{std::string("bad stream: too many ") + what};
        }
        return n;
    }

    // Rebuilds one function and, by recursion, those nested in it. The top level has depth 0, so a
    // depth equal to kMaxProtoDepth is still accepted. The result has been checked for shape only;
    // operands and jumps wait for VerifyProto in sq_readclosure.
    Proto* Function(int depth) {
        if (depth > kMaxProtoDepth) {
            throw StreamFailure{"bad stream: functions nested too deeply"};
        }
        Marker("FUNC", "function");
        Proto* p = NewProto(vm_);
        p->name = NewString(vm_, Text());
        p->source = NewString(vm_, Text());
        p->nparams = U16();
        p->ndefaults = U16();
        p->stackSize = U16();
        uint8_t varargs = U8();
        // varargs is tested first and the reserved byte read second. If the first test fails that
        // byte stays unread, which does no harm because the stream is abandoned.
        if (varargs > 1 || U8() != 0) {
            throw StreamFailure{"bad stream: bad function flags"};
        }
        p->varargs = varargs != 0;
        uint32_t nconst = Count(65536, "constants");
        for (uint32_t k = 0; k < nconst; ++k) {
            switch (U8()) {
            case 0: p->constants.push_back(Value()); break;
            // The cast restores the sign: -1 was written as FF FF FF FF and comes back as -1.
            case 1: p->constants.push_back(Value::Int(int32_t(U32()))); break;
            case 2: {
                uint32_t bits = U32();
                float f;
                std::memcpy(&f, &bits, 4);
                p->constants.push_back(Value::Flt(f));
                break;
            }
            case 3: {
                uint8_t b = U8();
                if (b > 1) {
                    throw StreamFailure{"bad stream: bad bool constant"};
                }
                p->constants.push_back(Value::Bool(b != 0));
                break;
            }
            case 4: p->constants.push_back(StrValue(vm_, Text())); break;
            default: throw StreamFailure{"bad stream: bad constant kind"};
            }
        }
        uint32_t nup = Count(255, "free variables");
        for (uint32_t k = 0; k < nup; ++k) {
            uint8_t inStack = U8();
            if (inStack > 1) {
                throw StreamFailure{"bad stream: bad free variable"};
            }
            uint16_t index = U16();
            p->upvals.push_back(UpvalDesc{inStack != 0, index});
        }
        uint32_t ncode = Count(kMaxStreamInstructions, "instructions");
        for (uint32_t k = 0; k < ncode; ++k) {
            p->code.push_back(U32());
        }
        for (uint32_t k = 0; k < ncode; ++k) {
            p->lines.push_back(U32());
        }
        uint32_t nfunc = Count(65535, "functions");
        for (uint32_t k = 0; k < nfunc; ++k) {
            p->protos.push_back(Function(depth + 1));
        }
        return p;
    }

private:
    SQVM* vm_;
    SQREADFUNC fn_;
    SQUserPointer up_;
    size_t total_ = 0;
};

}  // namespace

extern "C" {

SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up) {
    // The emptiness test must come first, or the read of top - 1 could reach below this call's own
    // stack area.
    if (v->top <= v->apiBase || v->stack[v->top - 1].type != T::Closure) {
        return sq_throwerror(v, "writeclosure: a script closure expected on top of the stack");
    }
    const Closure* c = v->stack[v->top - 1].c;
    // The stream stores descriptions of free variables and a count of defaults, but not their
    // values, so a closure holding such values could not be restored. Functions nested inside may
    // have both.
    if (!c->proto->upvals.empty() || c->proto->ndefaults != 0) {
        return sq_throwerror(v, "writeclosure: only a top-level closure can be written");
    }
    try {
        Writer w(writef, up);
        w.U16(SQ_BYTECODE_STREAM_TAG);
        w.Bytes("TSQC", 4);
        w.U16(kStreamVersion);
        w.U8(1);
        w.U8(4);
        w.U8(4);
        w.U8(0);
        w.Function(c->proto);
        w.Bytes("TAIL", 4);
        return SQ_OK;
    } catch (const StreamFailure& f) {
        return sq_throwerror(v, f.message.c_str());
    }
}

SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up) {
    try {
        Reader r(v, readf, up);
        if (r.U16() != SQ_BYTECODE_STREAM_TAG) {
            throw StreamFailure{"not a compiled script (bad tag)"};
        }
        r.Marker("TSQC", "format");
        uint16_t version = r.U16();
        if (version != kStreamVersion) {
            throw StreamFailure{"unsupported compiled-script version " + std::to_string(version)};
        }
        // Each U8 call consumes the next byte, and || evaluates left to right, so the four sizes
        // are compared in stream order.
        if (r.U8() != 1 || r.U8() != 4 || r.U8() != 4 || r.U8() != 0) {
            throw StreamFailure{"compiled script for another character, integer or float size"};
        }
        Proto* p = r.Function(0);
        r.Marker("TAIL", "end");
        std::string error;
        // Runs after the end marker has been read and before the closure exists, so nothing is
        // pushed unless the whole stream passed both kinds of check.
        if (!VerifyProto(p, error)) {
            throw StreamFailure{"bad stream: " + error};
        }
        Push(v, Value::Object(T::Closure, NewClosure(v, p)));
        return SQ_OK;
    } catch (const StreamFailure& f) {
        return sq_throwerror(v, f.message.c_str());
    } catch (const ScriptError&) {
        return SQ_ERROR;
    } catch (const std::bad_alloc&) {
        return sq_throwerror(v, "out of memory");
    }
}

}  // extern "C"
