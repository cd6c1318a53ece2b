// Generated inputs for the compiler and the stream reader, run briefly on every test run:
// mutated sources, token soup, mutated streams and random (verifiable) instruction
// sequences. Nothing may crash, hang or leak; the sanitizer build checks the memory side.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "script/SqOpcodes.h"
#include "tests/script/ScriptFixture.h"
#include "tests/script/ScriptFuzzBodies.h"
#include "tests/support/TestPaths.h"

namespace {

using namespace Sq;

const char* const kSources[] = {
    "function main() { local t = {a = [1, 2.5, \"s\"]}; foreach (k, v in t.a) t[k] <- v; return t.len() }",
    "local function f(n, d = 1) { return n <= 0 ? d : f(n - 1, d * 2) } x <- f(5); function main() { Wait(1); return x }",
    "function main() { local s = \"\"; for (local i = 0; i < 20; i++) { if (i % 3 == 0) continue; s += i.tochar() } return s.slice(1) }",
    "function main() { try { Native(1, 2.0, null) + [] } catch (e) { return e } switch (rand() % 3) { case 0: return 1; default: return 2 } }",
    "local a = [3, 1, 2]; a.sort(function(x, y) { return x <=> y }); function main() { return a.find(2) in {} }",
};

void mutate(std::string& s, std::mt19937& rng) {
    const int n = 1 + int(rng() % 4);
    for (int k = 0; k < n; ++k) {
        const size_t at = s.empty() ? 0 : rng() % s.size();
        switch (rng() % 6) {
        case 0: if (!s.empty()) s[at] = char(s[at] ^ (1 << (rng() % 8))); break;
        case 1: if (!s.empty()) s[at] = char(rng()); break;
        case 2: s.erase(at, rng() % 8); break;
        case 3: s.insert(at, std::string(1 + rng() % 4, char(rng()))); break;
        case 4: if (!s.empty()) s.insert(at, s.substr(rng() % s.size(), rng() % 16)); break;
        default: s.resize(at); break;
        }
    }
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(ScriptFuzz, MutatedSourcesAndTokenSoupCompileOrFailCleanly) {
    std::mt19937 rng(20261221);
    for (int iter = 0; iter < 1500; ++iter) {
        std::string s = kSources[size_t(iter) % std::size(kSources)];
        mutate(s, rng);
        ScriptFuzz::FuzzScriptSource(bytes(s), s.size());
    }
    const char* const tokens[] = {
        "local", "x", "=", "(", ")", "{", "}", "[", "]", ";", "\n", "function", "main", "return", "if",
        "else", "while", "for", "foreach", "in", ",", "+", "-", "*", "/", "%", "<-", "==", "<", "?", ":",
        "1", "2.5", "\"s\"", "null", "this", "::", ".", "++", "try", "catch", "throw", "switch", "case",
        "default", "break", "continue", "delete", "typeof", "clone", "&&", "||", "Wait", "Native", "...",
    };
    for (int iter = 0; iter < 1500; ++iter) {
        std::string s;
        const int count = 3 + int(rng() % 60);
        for (int k = 0; k < count; ++k) {
            s += tokens[rng() % std::size(tokens)];
            s += ' ';
        }
        ScriptFuzz::FuzzScriptSource(bytes(s), s.size());
    }
}

TEST(ScriptFuzz, MutatedStreamsAreRefusedOrRunSafely) {
    std::vector<std::string> streams;
    for (const char* src : kSources) {
        streams.push_back(ScriptTest::CompileToStream(src));
        ASSERT_FALSE(streams.back().empty()) << src;
    }
    std::mt19937 rng(7);
    for (int iter = 0; iter < 3000; ++iter) {
        std::string s = streams[size_t(iter) % streams.size()];
        mutate(s, rng);
        ScriptFuzz::FuzzClosureStream(bytes(s), s.size());
    }
}

// Random instruction sequences with in-range operands: most pass the verifier, so the
// interpreter meets every opcode with operands of every type.
TEST(ScriptFuzz, RandomVerifiableCodeRunsWithoutFaults) {
    std::mt19937 rng(99);
    auto put16 = [](std::string& s, uint16_t x) { s.push_back(char(x)); s.push_back(char(x >> 8)); };
    auto put32 = [](std::string& s, uint32_t x) { for (int k = 0; k < 4; ++k) s.push_back(char(x >> (8 * k))); };
    auto text = [&](std::string& s, const std::string& t) { put32(s, uint32_t(t.size())); s += t; };
    const uint32_t stack = 8;
    auto randomCode = [&](uint32_t ncode, uint32_t nconst, uint32_t nup, uint32_t nfunc) {
        std::vector<uint32_t> code;
        for (uint32_t pc = 0; pc + 1 < ncode; ++pc) {
            Op op = Op(rng() % OP_COUNT);
            const OpInfo& info = kOpInfo[op];
            auto operand = [&](Opnd kind) -> uint32_t {
                switch (kind) {
                case Opnd::Reg: return rng() % (stack - 4);
                case Opnd::Const: return nconst ? rng() % nconst : 0;
                case Opnd::Upv: return nup ? rng() % nup : 0;
                case Opnd::Func: return nfunc ? rng() % nfunc : 0;
                case Opnd::Num: return rng() % 3;
                case Opnd::Imm: return rng() % 256;
                case Opnd::Jump: return uint32_t(int32_t(rng() % ncode) - int32_t(pc + 1) + kSbxBias);
                default: return 0;
                }
            };
            if (IsBxForm(op)) {
                code.push_back(EncodeBx(op, operand(info.a), operand(info.b)));
            } else {
                code.push_back(Encode(op, operand(info.a), operand(info.b), operand(info.c)));
            }
        }
        code.push_back(Encode(OP_RETURN, rng() % stack, rng() % 2, 0));
        return code;
    };
    auto function = [&](std::string& s, uint32_t nup, uint32_t nfunc, auto&& self, int depth) -> void {
        s += "FUNC";
        text(s, "g");
        text(s, "gen");
        put16(s, uint16_t(1 + rng() % 2));
        put16(s, 0);
        put16(s, uint16_t(stack));
        s.push_back(0);
        s.push_back(0);
        const uint32_t nconst = 4;
        put32(s, nconst);
        s.push_back(1); put32(s, rng() % 5);
        s.push_back(2); put32(s, 0x3fc00000);   // 1.5
        s.push_back(4); text(s, rng() % 2 ? "main" : "len");
        s.push_back(3); s.push_back(char(rng() % 2));
        put32(s, nup);
        for (uint32_t k = 0; k < nup; ++k) { s.push_back(1); put16(s, uint16_t(rng() % stack)); }
        std::vector<uint32_t> code = randomCode(4 + rng() % 24, nconst, nup, nfunc);
        put32(s, uint32_t(code.size()));
        for (uint32_t ins : code) put32(s, ins);
        for (size_t k = 0; k < code.size(); ++k) put32(s, 1);
        put32(s, nfunc);
        for (uint32_t k = 0; k < nfunc; ++k) self(s, 1 + rng() % 2, depth < 2 ? rng() % 2 : 0, self, depth + 1);
    };
    for (int iter = 0; iter < 3000; ++iter) {
        std::string s;
        put16(s, 0xFAFA);
        s += "TSQC";
        put16(s, 1);
        s += std::string("\x01\x04\x04\x00", 4);
        function(s, 0, rng() % 3, function, 0);
        s += "TAIL";
        ScriptFuzz::FuzzClosureStream(bytes(s), s.size());
    }
}

// Inputs kept by the libFuzzer runs (fuzz/regressions and fuzz/seeds) stay regression cases.
TEST(ScriptFuzz, KeptInputsRunClean) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(Talvek::Test::SourceDir()) / "fuzz";
    struct Target {
        const char* name;
        void (*body)(const uint8_t*, size_t);
    };
    for (Target t : {Target{"ScriptSource", ScriptFuzz::FuzzScriptSource}, Target{"ClosureStream", ScriptFuzz::FuzzClosureStream}}) {
        for (const char* folder : {"regressions", "seeds"}) {
            const fs::path dir = root / folder / t.name;
            if (!fs::is_directory(dir)) {
                continue;
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
                std::ifstream file(entry.path(), std::ios::binary);
                const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                SCOPED_TRACE(entry.path().string());
                t.body(bytes(data), data.size());
            }
        }
    }
}

}  // namespace
