// A bounded mutation run over the baked loader and the text parser of the tile map, seeded with
// the demo level's map in both forms, plus a replay of the inputs the fuzzers kept. Nothing may
// crash or read out of bounds (the sanitizer build checks the memory side); a map that loads
// must come back whole from its own baked copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/math/Random.h"
#include "fuzz/TileMapFuzzBodies.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A few byte flips, overwrites, cuts and copies; words of the header are hit often on purpose.
void mutate(std::string& s, Talvek::Random& random) {
    const int edits = 1 + random.Next() % 4;
    for (int k = 0; k < edits && !s.empty(); ++k) {
        const size_t at = (random.Next() % 2 == 0 ? size_t(random.Next()) % 32 : size_t(random.Next())) % s.size();
        switch (random.Next() % 6) {
        case 0: s[at] = char(s[at] ^ (1 << (random.Next() % 8))); break;
        case 1: s[at] = char(random.Next()); break;
        case 2: s.erase(at, size_t(random.Next() % 16)); break;
        case 3: s.insert(at, std::string(size_t(1 + random.Next() % 4), char(random.Next()))); break;
        case 4: s[at] = char('0' + random.Next() % 10); break;
        default: s.resize(at); break;
        }
    }
}

class TileMapFuzzTest : public ::testing::Test {
protected:
    void TearDown() override { TileMap::Instance().Unload(); }

    void run(const std::string& seed, void (*body)(const uint8_t*, size_t), uint32_t randomSeed) {
        ASSERT_FALSE(seed.empty());
        Talvek::Random random(randomSeed);
        testing::internal::CaptureStderr();  // every refusal logs a line
        body(bytes(seed), seed.size());
        for (int i = 0; i < 3000; ++i) {
            std::string input = seed;
            mutate(input, random);
            body(bytes(input), input.size());
        }
        testing::internal::GetCapturedStderr();
    }
};

TEST_F(TileMapFuzzTest, MutatedBakedMapsAreRefusedOrReadSafely) {
    run(readFile(fs::path(Talvek::Test::DataDir()) / "Maps/healthy-level-1_v02.map"), &Fuzz::FuzzTileMapBaked, 18);
}

TEST_F(TileMapFuzzTest, MutatedTextMapsAreRefusedOrReadSafely) {
    run(readFile(fs::path(Talvek::Test::SourceDir()) / "data/maps/healthy-level-1_v02.map"), &Fuzz::FuzzTileMapText,
        20);
}

TEST_F(TileMapFuzzTest, KeptFuzzInputsRunClean) {
    const fs::path root = fs::path(Talvek::Test::SourceDir()) / "fuzz";
    struct Target {
        const char* name;
        void (*body)(const uint8_t*, size_t);
    };
    size_t count = 0;
    testing::internal::CaptureStderr();
    for (const Target target : {Target{"TileMap", &Fuzz::FuzzTileMapBaked}, Target{"TileMapText", &Fuzz::FuzzTileMapText}}) {
        for (const char* folder : {"seeds", "regressions"}) {
            const fs::path dir = root / folder / target.name;
            if (!fs::is_directory(dir)) {
                continue;
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
                const std::string input = readFile(entry.path());
                target.body(bytes(input), input.size());
                ++count;
            }
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_GE(count, 2u);
}

}  // namespace
}  // namespace Quillmoor
