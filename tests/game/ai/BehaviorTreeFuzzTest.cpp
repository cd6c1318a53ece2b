// A bounded mutation run over the shipped behaviour trees: lines are dropped, doubled,
// swapped, shifted and given other values (type names, names of other nodes, odd numbers),
// and the raw bytes are mutated too; each mutated file that still reads as YAML is loaded,
// run for a few frames and saved, with no crash, hang or leak (the sanitizer build watches
// the last two).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Random.h"
#include "game/ai/BehaviorTree.h"
#include "tests/game/ai/TreeFixture.h"
#include "tests/support/Mutator.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

std::vector<std::string> shippedTrees() {
    std::vector<std::string> texts;
    const std::filesystem::path folder = std::filesystem::path(Talvek::Test::SourceDir()) / "data" / "BehaviorTrees";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".yml") {
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << file.rdbuf();
            texts.push_back(bytes.str());
        }
    }
    return texts;
}

// Line edits that keep most files readable YAML, so the loader sees trees of every shape.
class LineMutator {
public:
    explicit LineMutator(uint32_t seed) : random_(seed) {}

    std::string Mutate(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        const int edits = 1 + pick_(4);
        for (int e = 0; e < edits && lines.size() > 1; ++e) {
            const std::size_t at = 1 + pick_(int(lines.size() - 1));   // the top key stays
            switch (pick_(5)) {
            case 0: lines.erase(lines.begin() + std::ptrdiff_t(at)); break;
            case 1: lines.insert(lines.begin() + std::ptrdiff_t(at), lines[1 + pick_(int(lines.size() - 1))]); break;
            case 2: std::swap(lines[at], lines[1 + pick_(int(lines.size() - 1))]); break;
            case 3: lines[at] = pick_(2) == 0 ? "  " + lines[at] : lines[at].substr(std::min<std::size_t>(2, lines[at].size())); break;
            default: {
                static const char* const values[] = {"Selector", "Sequence", "RandomSelector", "RandomSequence",
                                                     "Reference", "InitDecorator", "RunOnceDecorator",
                                                     "TimedDecorator", "SuccessDecorator", "A_CheckEvade",
                                                     "Watch", "LookAround", "OnWake", "Unnamed", "-1", "0",
                                                     "1.9", "1e39", "-1e39", "nan", "7", ""};
                const std::size_t colon = lines[at].find(": ");
                if (colon != std::string::npos) {
                    lines[at] = lines[at].substr(0, colon + 2) + values[pick_(int(std::size(values)))];
                }
            }
            }
        }
        std::string result;
        for (const std::string& line : lines) {
            result += line + "\n";
        }
        return result;
    }

private:
    int pick_(int n) { return random_.Next() % n; }
    Talvek::Random random_;
};

TEST(BehaviorTreeFuzzTest, MutatedTreesLoadRunAndSaveWithoutHarm) {
    const std::vector<std::string> seeds = shippedTrees();
    ASSERT_FALSE(seeds.empty());
    Talvek::Test::Mutator bytes(2026);
    LineMutator lines(2027);
    Talvek::Random::Shared().Seed(7);
    Talvek::Log::Quiet(true);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string& seed = seeds[std::size_t(round) % seeds.size()];
        const std::string text = round % 4 == 0 ? bytes.Mutate(seed) : lines.Mutate(seed);
        Talvek::DataFileIOYAML reader;
        if (text.empty()) {
            continue;
        }
        char* buffer = new char[text.size()];
        std::copy(text.begin(), text.end(), buffer);
        if (!reader.Read(Talvek::DataLocation(buffer, unsigned(text.size()), "mutated.yml", true)) ||
            reader.Root() == nullptr) {
            continue;
        }
        BehaviorTree tree;
        if (!tree.Load(*reader.Root(), "mutated.yml")) {
            continue;
        }
        ++loaded;
        for (int frame = 0; frame < 4; ++frame) {
            tree.root->Reset();
            const int result = tree.root->Execute(0.016f);
            EXPECT_GE(result, 0);
            EXPECT_LE(result, 3);
        }
        Quillmoor::Test::savedText(*tree.root);
    }
    Talvek::Log::Quiet(false);
    EXPECT_GT(loaded, 400) << "the line edits should often keep the files loadable";
}

}  // namespace
}  // namespace Quillmoor
