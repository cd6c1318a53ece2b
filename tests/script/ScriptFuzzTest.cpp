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

// Random bytes: as streams they are refused; as instructions brought into range (see
// VerifiableStream) most pass the verifier and run.
TEST(ScriptFuzz, RandomVerifiableCodeRunsWithoutFaults) {
    std::mt19937 rng(99);
    for (int iter = 0; iter < 3000; ++iter) {
        std::string s(size_t(16 + rng() % 200), '\0');
        for (char& c : s) c = char(rng());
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
