// Compiled-closure streams: compile -> write -> read -> run gives what running the source
// gives, and the reader refuses corrupted streams with a message instead of running them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/SqOpcodes.h"
#include "tests/script/ScriptFixture.h"

namespace {

using namespace Sq;

// Each program runs both from source and through a stream, so it has to return a value that is
// stable from run to run. The truncation test takes entry 2 by index, for its nested function and
// captured `k`; keep that one in place when adding programs.
const char* const kPrograms[] = {
    "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } return fib(12)",
    "local t = {a = 1.5, b = \"two\", c = [1, 2, 3]}; return t.a + t.b + t.c.len()",
    "local function make(k) { return function(x) { return x * k } } return make(3)(4) + make(2)(2)",
    "function f(a, b = 2, ...) { return a + b + vargv.len() } return f(1) + f(1, 1, 9, 9)",
    "local r = \"\"; try { throw \"e\" } catch (x) { r = x + \"!\" } return r",
    "local s = 0; foreach (k, v in {x = 1, y = 2}) s += v; for (local i = 0; i < 4; i++) s += i; return s",
    "return -0.25 * 8 + 0x7fffffff + true.tointeger()",
};

// A function of a hand-built stream, in the documented layout.
struct Fn {
    // The defaults describe a function the reader accepts: one parameter, which is `this`, and
    // registers 0 and 1.
    uint16_t nparams = 1, ndefaults = 0, stack = 2;
    uint8_t varargs = 0;
    std::vector<std::string> strings;
    // Pairs of an in-stack flag and an index. With the flag set, the index is checked against the
    // enclosing function's stack size.
    std::vector<std::pair<uint8_t, uint16_t>> upvals;
    std::vector<uint32_t> code;
    // A vector may be declared with the still incomplete Fn, which lets functions nest by value.
    std::vector<Fn> children;
};

// Low byte first whatever the host's byte order: version 1 becomes 01 00.
void put16(std::string& s, uint16_t x) { s.push_back(char(x)); s.push_back(char(x >> 8)); }
void put32(std::string& s, uint32_t x) { for (int k = 0; k < 4; ++k) s.push_back(char(x >> (8 * k))); }
void putText(std::string& s, const std::string& t) { put32(s, uint32_t(t.size())); s += t; }

// The order of these writes is the layout itself. Each list is preceded by its 32-bit count, and
// nested functions are written in place by recursion.
void putFn(std::string& s, const Fn& f) {
    s += "FUNC";
    putText(s, "f");
    putText(s, "built");
    put16(s, f.nparams);
    put16(s, f.ndefaults);
    put16(s, f.stack);
    s.push_back(char(f.varargs));
    s.push_back(0);
    put32(s, uint32_t(f.strings.size()));
    for (const std::string& k : f.strings) {
        s.push_back(4);
        putText(s, k);
    }
    put32(s, uint32_t(f.upvals.size()));
    for (auto [inStack, index] : f.upvals) {
        s.push_back(char(inStack));
        put16(s, index);
    }
    put32(s, uint32_t(f.code.size()));
    for (uint32_t ins : f.code) put32(s, ins);
    // A second array, one entry per instruction, follows without a count of its own; the reader
    // has to reuse the code count.
    for (size_t k = 0; k < f.code.size(); ++k) put32(s, uint32_t(k + 1));
    put32(s, uint32_t(f.children.size()));
    for (const Fn& c : f.children) putFn(s, c);
}

std::string streamOf(const Fn& top, uint16_t tag = 0xFAFA, uint16_t version = 1) {
    std::string s;
    put16(s, tag);
    s += "TSQC";
    put16(s, version);
    // The explicit length keeps the final zero byte. Built from the bare literal, the string would
    // stop before it and shift everything after by one.
    s += std::string("\x01\x04\x04\x00", 4);
    putFn(s, top);
    s += "TAIL";
    return s;
}

// Uses register 1 of a two-register stack and ends with a return. Since it is accepted unchanged,
// a refusal after one edit points at that edit.
Fn returnsFive() {
    Fn f;
    f.code = {EncodeSBx(OP_LOADINT, 1, 5), Encode(OP_RETURN, 1, 1, 0)};
    return f;
}

// Reads the stream; returns the error text, or "" when it was accepted.
std::string readError(const std::string& bytes) {
    HSQUIRRELVM v = sq_open(64);
    std::string error;
    if (SQ_FAILED(ScriptTest::ReadStream(v, bytes))) {
        sq_getlasterror(v);
        error = ScriptTest::ValueText(v, -1);
        if (error.empty()) error = "(empty message)";
    } else {
        EXPECT_EQ(sq_gettype(v, -1), OT_CLOSURE);
    }
    sq_close(v);
    return error;
}

TEST(ClosureStream, RoundTripRunsLikeTheSource) {
    for (const char* program : kPrograms) {
        ScriptTest::Outcome direct = ScriptTest::Run(program);
        ASSERT_TRUE(direct.ok) << program << ": " << direct.error;
        std::string bytes = ScriptTest::CompileToStream(program);
        ASSERT_GE(bytes.size(), 2u);
        // The cast matters where char is signed: 0xFA would otherwise compare as -6.
        EXPECT_EQ(uint8_t(bytes[0]), 0xFA);
        EXPECT_EQ(uint8_t(bytes[1]), 0xFA);

        HSQUIRRELVM v = ScriptTest::OpenMachine();
        ASSERT_EQ(ScriptTest::ReadStream(v, bytes), SQ_OK) << program;
        sq_pushroottable(v);
        // The argument count of 1 is the root table, passed as `this`. The call leaves the closure
        // below its result, so popping one value later brings the closure back to the top for
        // writing.
        ASSERT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_OK) << program;
        EXPECT_EQ(ScriptTest::ValueText(v, -1), direct.value) << program;

        // Writing what was read gives the same bytes.
        sq_pop(v, 1);
        std::string again;
        sq_writeclosure(v, [](SQUserPointer up, SQUserPointer data, SQInteger size) -> SQInteger {
            static_cast<std::string*>(up)->append(static_cast<const char*>(data), size_t(size));
            return size;
        }, &again);
        EXPECT_EQ(again, bytes) << program;
        sq_close(v);
    }
}

// Checks the reader against the layout alone. A mistake shared by writer and reader would pass the
// round trip but fail here.
TEST(ClosureStream, HandBuiltStreamInTheDocumentedLayoutRuns) {
    HSQUIRRELVM v = sq_open(64);
    ASSERT_EQ(ScriptTest::ReadStream(v, streamOf(returnsFive())), SQ_OK);
    sq_pushroottable(v);
    ASSERT_EQ(sq_call(v, 1, SQTrue, SQFalse), SQ_OK);
    EXPECT_EQ(ScriptTest::ValueText(v, -1), "5");
    sq_close(v);
}

TEST(ClosureStream, CorruptedStreamsAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* messagePart;
    };
    auto with = [](auto change) {
        Fn f = returnsFive();
        change(f);
        return streamOf(f);
    };
    std::vector<Case> cases = {
        {"wrong tag", streamOf(returnsFive(), 0xFAFB), "bad tag"},
        {"wrong version", streamOf(returnsFive(), 0xFAFA, 9), "version"},
        {"unknown opcode", with([](Fn& f) { f.code[0] = 250; }), "unknown opcode"},
        {"register past the stack", with([](Fn& f) { f.code[0] = Encode(OP_MOVE, 7, 0, 0); }), "out of range"},
        {"jump outside the function", with([](Fn& f) { f.code[0] = EncodeSBx(OP_JMP, 0, 40); }), "out of range"},
        {"jump before the function", with([](Fn& f) { f.code[0] = EncodeSBx(OP_JMP, 0, -3); }), "out of range"},
        {"missing constant", with([](Fn& f) { f.code[0] = EncodeBx(OP_LOADK, 1, 0); }), "out of range"},
        {"call past the stack", with([](Fn& f) { f.code[0] = Encode(OP_CALL, 0, 4, 0); }), "out of range"},
        {"missing nested function", with([](Fn& f) { f.code[0] = EncodeBx(OP_CLOSURE, 1, 0); }), "out of range"},
        {"no final return", with([](Fn& f) { f.code[1] = EncodeSBx(OP_JMP, 0, -2); }), "does not end with a return"},
        {"fused compare without its jump", with([](Fn& f) { f.code[0] = Encode(OP_LTJ, 0, 1, 0); }), "out of range"},
        {"stack size over the limit", with([](Fn& f) { f.stack = 300; }), "stack size"},
        {"no this parameter", with([](Fn& f) { f.nparams = 0; }), "parameter"},
        {"free variables at the top level", with([](Fn& f) { f.upvals = {{1, 0}}; }), "free variables"},
        {"nested function reaching past the stack", with([](Fn& f) {
             Fn child = returnsFive();
             // The child is valid in itself and the parent does hold a child 0, so index 9 against
             // the parent's two registers is what gets refused.
             child.upvals = {{1, 9}};
             f.children = {child};
             f.code[0] = EncodeBx(OP_CLOSURE, 1, 0);
         }), "out of range"},
        {"bad flags", with([](Fn& f) { f.varargs = 3; }), "flags"},
    };
    std::string hugeString = streamOf(returnsFive());
    // Offset 16 is tag 2, "TSQC" 4, version 2, four fixed bytes and "FUNC" 4. The new length reads
    // as 0x7fffffff.
    hugeString.replace(4 + 4 + 4 + 4, 4, std::string("\xff\xff\xff\x7f", 4));   // length of the name
    cases.push_back({"string longer than the limit", hugeString, "too long"});
    Fn deep = returnsFive();
    // Wraps from the inside out: 120 rounds around the first function give 121 levels.
    for (int k = 0; k < 120; ++k) {
        Fn outer = returnsFive();
        outer.children = {deep};
        deep = outer;
    }
    cases.push_back({"functions nested too deeply", streamOf(deep), "nested too deeply"});

    for (const Case& c : cases) {
        std::string error = readError(c.bytes);
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << c.name << ": got '" << error << "'";
    }
}

TEST(ClosureStream, EveryTruncationIsRefused) {
    const std::string bytes = ScriptTest::CompileToStream(kPrograms[2]);
    // Runs from the empty prefix to the one lacking just the last byte; the full length is left
    // out because it is valid.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_NE(readError(bytes.substr(0, n)), "") << "prefix of " << n << " bytes";
    }
}

}  // namespace
