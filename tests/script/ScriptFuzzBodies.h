// What the script fuzz targets do with one input: compile it as source text, or read it as a
// compiled-closure stream; whatever is accepted also runs, under an instruction budget so
// that a generated endless loop ends. Shared by the libFuzzer targets and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "script/SqOpcodes.h"
#include "script/SqVM.h"
#include "script/sqstdmath.h"
#include "script/squirrel.h"

namespace ScriptFuzz {

inline void ignorePrint(HSQUIRRELVM, const SQChar*, ...) {}

inline SQInteger fuzzNative(HSQUIRRELVM v) {
    // Reads past its arguments on purpose, then returns its last argument.
    SQInteger i = 0;
    SQFloat f = 0;
    const SQChar* s = nullptr;
    for (SQInteger k = -3; k <= sq_gettop(v) + 2; ++k) {
        sq_getinteger(v, k, &i);
        sq_getfloat(v, k, &f);
        sq_getstring(v, k, &s);
    }
    return 1;
}

inline SQInteger fuzzWait(HSQUIRRELVM v) { return sq_suspendvm(v); }

inline HSQUIRRELVM openMachine() {
    HSQUIRRELVM v = sq_open(64);
    sq_setprintfunc(v, ignorePrint, ignorePrint);
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    const char* names[] = {"Native", "Wait"};
    SQFUNCTION fns[] = {fuzzNative, fuzzWait};
    for (int k = 0; k < 2; ++k) {
        sq_pushstring(v, names[k], -1);
        sq_newclosure(v, fns[k], 0);
        sq_newslot(v, -3, SQFalse);
    }
    sq_pop(v, 1);
    Sq::SetInstructionBudget(v, 20000);
    // Within the fuzzer's memory limit, with the sanitizer's quarantine on top: joins that
    // double a string run into the budget long before the limit.
    Sq::SetStringBudget(v, 4u << 20);
    return v;
}

// Runs the closure on top, then "main" if the top level made one, waking it up when it
// suspends.
inline void runTop(HSQUIRRELVM v) {
    sq_pushroottable(v);
    sq_call(v, 1, SQTrue, SQFalse);
    sq_settop(v, 0);
    sq_pushroottable(v);
    sq_pushstring(v, "main", -1);
    if (SQ_SUCCEEDED(sq_get(v, -2))) {
        sq_pushroottable(v);
        sq_call(v, 1, SQTrue, SQFalse);
        for (int k = 0; k < 3 && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED; ++k) {
            sq_wakeupvm(v, SQFalse, SQTrue, SQFalse, k == 2);
        }
    }
    sq_settop(v, 0);
    sq_collectgarbage(v);
}

inline void FuzzScriptSource(const uint8_t* data, size_t size) {
    HSQUIRRELVM v = openMachine();
    if (SQ_SUCCEEDED(sq_compilebuffer(v, reinterpret_cast<const char*>(data), SQInteger(size), "fuzz", SQFalse))) {
        runTop(v);
    }
    sq_close(v);
}

struct ByteCursor {
    const uint8_t* data;
    size_t size, pos;
};

inline SQInteger readBytes(SQUserPointer up, SQUserPointer dest, SQInteger size) {
    auto* c = static_cast<ByteCursor*>(up);
    size_t n = size_t(size) < c->size - c->pos ? size_t(size) : c->size - c->pos;
    std::memcpy(dest, c->data + c->pos, n);
    c->pos += n;
    return SQInteger(n);
}

// Builds a stream whose instructions come from the input with every operand brought into
// range, so that most of them pass the verifier and the interpreter meets every opcode
// with operands of every type.
class VerifiableStream {
public:
    VerifiableStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::string Build() {
        put16(SQ_BYTECODE_STREAM_TAG);
        out_ += "TSQC";
        put16(1);
        out_ += std::string("\x01\x04\x04\x00", 4);
        function(0, 0);
        out_ += "TAIL";
        return out_;
    }

private:
    static constexpr uint32_t kStack = 8;

    uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    void put16(uint16_t x) { out_.push_back(char(x)); out_.push_back(char(x >> 8)); }
    void put32(uint32_t x) { for (int k = 0; k < 4; ++k) out_.push_back(char(x >> (8 * k))); }
    void text(const std::string& t) { put32(uint32_t(t.size())); out_ += t; }

    uint32_t operand(Sq::Opnd kind, uint32_t pc, uint32_t ncode, uint32_t nup, uint32_t nfunc) {
        const uint8_t b = next();
        switch (kind) {
        case Sq::Opnd::Reg: return b % (kStack - 4);
        case Sq::Opnd::Const: return b % 4;
        case Sq::Opnd::Upv: return nup ? b % nup : 0;
        case Sq::Opnd::Func: return nfunc ? b % nfunc : 0;
        case Sq::Opnd::Num: return b % 2;
        case Sq::Opnd::Imm: return b;
        case Sq::Opnd::Jump: return uint32_t(int32_t(b % ncode) - int32_t(pc + 1) + Sq::kSbxBias);
        default: return 0;
        }
    }

    void function(uint32_t nup, int depth) {
        const uint32_t nfunc = depth < 2 ? next() % 3 : 0;
        const uint32_t ncode = 2 + next() % 30;
        out_ += "FUNC";
        text("f");
        text("fuzz");
        put16(uint16_t(1 + next() % 2));
        put16(0);
        put16(uint16_t(kStack));
        out_.push_back(0);
        out_.push_back(0);
        put32(4);
        out_.push_back(1); put32(next() % 5);
        out_.push_back(2); put32(0x3fc00000);   // 1.5
        out_.push_back(4); text(next() % 2 ? "main" : "len");
        out_.push_back(3); out_.push_back(char(next() % 2));
        put32(nup);
        for (uint32_t k = 0; k < nup; ++k) {
            out_.push_back(1);
            put16(uint16_t(next() % kStack));
        }
        put32(ncode);
        for (uint32_t pc = 0; pc + 1 < ncode; ++pc) {
            const Sq::Op op = Sq::Op(next() % Sq::OP_COUNT);
            const Sq::OpInfo& info = Sq::kOpInfo[op];
            const uint32_t a = operand(info.a, pc, ncode, nup, nfunc);
            if (Sq::IsBxForm(op)) {
                put32(Sq::EncodeBx(op, a, operand(info.b, pc, ncode, nup, nfunc)));
            } else {
                const uint32_t b = operand(info.b, pc, ncode, nup, nfunc);
                put32(Sq::Encode(op, a, b, operand(info.c, pc, ncode, nup, nfunc)));
            }
            const bool guardsJump = (op >= Sq::OP_EQJ && op <= Sq::OP_GEJK) || op == Sq::OP_FORLT || op == Sq::OP_FORLTK;
            if (guardsJump && pc + 2 < ncode) {
                ++pc;
                put32(Sq::EncodeBx(Sq::OP_JMP, 0, operand(Sq::Opnd::Jump, pc, ncode, nup, nfunc)));
            }
        }
        put32(Sq::Encode(Sq::OP_RETURN, next() % kStack, next() % 2, 0));
        for (uint32_t k = 0; k < ncode; ++k) put32(1);
        put32(nfunc);
        for (uint32_t k = 0; k < nfunc; ++k) function(1 + next() % 2, depth + 1);
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    std::string out_;
};

inline void readAndRun(const uint8_t* data, size_t size) {
    HSQUIRRELVM v = openMachine();
    ByteCursor cursor{data, size, 0};
    if (SQ_SUCCEEDED(sq_readclosure(v, readBytes, &cursor))) {
        runTop(v);
    }
    sq_close(v);
}

// The input as a stream, then the input as the instructions of a verifiable stream.
inline void FuzzClosureStream(const uint8_t* data, size_t size) {
    readAndRun(data, size);
    const std::string built = VerifiableStream(data, size).Build();
    readAndRun(reinterpret_cast<const uint8_t*>(built.data()), built.size());
}

}  // namespace ScriptFuzz
