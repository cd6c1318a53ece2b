// Bounded mutation runs over the concept loader and the world-image loader, seeded with the
// baked files of the build's data and a world image made here. A mutated image is either
// refused or loads into something the world can use, update, write and take down; under the
// sanitizers no input may read or write outside its buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/core/Log.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptData.h"
#include "engine/world/World.h"
#include "tests/engine/world/WorldImageFixture.h"
#include "tests/support/Mutator.h"
#include "tests/support/TestPaths.h"

namespace Talvek {
namespace {

namespace fs = std::filesystem;

constexpr unsigned ROUNDS = 1500;   // mutations per seed

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> bakedSeeds(const std::string& folder, const std::string& extension) {
    std::vector<std::string> seeds;
    const fs::path root = fs::path(Talvek::Test::DataDir()) / folder;
    if (fs::is_directory(root)) {
        for (const auto& entry : fs::directory_iterator(root)) {
            if (entry.path().string().ends_with(extension)) {
                seeds.push_back(readFile(entry.path()));
            }
        }
    }
    return seeds;
}

class WorldFuzzTest : public ::testing::Test {
protected:
    void SetUp() override { testing::internal::CaptureStderr(); }   // the refusals are many
    void TearDown() override {
        testing::internal::GetCapturedStderr();
        AudioManager::Instance().UnloadAll();   // sounds the concepts' emitters loaded
    }
};

TEST_F(WorldFuzzTest, MutatedConceptFilesAreRefusedOrUsable) {
    const std::vector<std::string> seeds = bakedSeeds("Data/Concepts", ".bin");
    ASSERT_FALSE(seeds.empty()) << "no baked concepts in " << Talvek::Test::DataDir();
    Talvek::Test::Mutator mutator(7);
    unsigned accepted = 0;
    for (const std::string& seed : seeds) {
        for (unsigned round = 0; round < ROUNDS; ++round) {
            const std::string bytes = mutator.Mutate(seed);
            BakedImage image;
            image.Allocate(static_cast<uint32_t>(bytes.size()), "fuzzed.bin");
            std::memcpy(image.Data(), bytes.data(), bytes.size());
            if (!ConceptBuilder::FixupConcept(image)) {
                continue;
            }
            ++accepted;
            World world(GameFactory::WORLD_PHASES, Talvek::Test::PROBE_TYPE_COUNT);
            EntityHandle made;
            world.CreateEntityImmediate(made, reinterpret_cast<ConceptData*>(image.Data()), World::None);
            world.Update(0.016f);
            world.Deinit();
        }
    }
    EXPECT_GT(accepted, 0u);   // some mutations (of names or values) stay loadable
}

TEST_F(WorldFuzzTest, MutatedWorldImagesAreRefusedOrUsable) {
    std::vector<std::string> seeds = bakedSeeds("Data/Worlds", ".wld.bin");
    ASSERT_FALSE(seeds.empty()) << "no baked worlds in " << Talvek::Test::DataDir();
    {
        Talvek::Test::WorldHarness sample;
        Talvek::Test::buildSampleWorld(sample);
        seeds.push_back(Talvek::Test::imageOf(sample.world));
    }
    Talvek::Test::Mutator mutator(11);
    unsigned accepted = 0;
    for (const std::string& seed : seeds) {
        for (unsigned round = 0; round < ROUNDS; ++round) {
            const std::string bytes = mutator.Mutate(seed);
            World world(GameFactory::WORLD_PHASES, Talvek::Test::PROBE_TYPE_COUNT);
            if (world.InitFile(Talvek::Test::memoryLocation(bytes, "fuzzed.wld.bin"))) {
                ++accepted;
                world.Update(0.016f);
                EXPECT_FALSE(Talvek::Test::imageOf(world).empty());
                for (auto it = world.GetEntityIterator(); it.Valid(); ++it) {
                    EntityHandle entity = *it;
                    world.DestroyEntity(entity);
                }
                world.ProcessQueues();
            }
            world.Deinit();
        }
    }
    EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace Talvek
