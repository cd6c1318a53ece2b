// Loading a level: a world of 5,000 entities (1,000 transform trees of five) read from its
// image, against building the same world entity by entity with CreateEntityImmediate.
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Talvek {
namespace {

using Test::ConceptBlock;
using Test::ConceptDesc;

constexpr unsigned TYPE_COUNT = 32;
constexpr unsigned TREES = 1000;   // of a root and four children each: 5,000 entities

std::vector<char> transformValues(float x) {
    const Vector3 values[3] = {Vector3(x, 0, 0), Vector3(0, 30, 0), Vector3(1, 1, 1)};
    std::vector<char> bytes(sizeof(values));
    std::memcpy(bytes.data(), values, sizeof(values));
    return bytes;
}

ConceptDesc tree() {
    ConceptDesc root{"Post", "Post", {{TransformSystem::Id, transformValues(0)}}, {}};
    for (int c = 0; c < 4; ++c) {
        root.children.push_back(ConceptDesc{"Rail", "Rail", {{TransformSystem::Id, transformValues(float(c))}}, {}});
    }
    return root;
}

void build(World& world, const ConceptBlock& block) {
    for (unsigned t = 0; t < TREES; ++t) {
        EntityHandle out;
        world.CreateEntityImmediate(out, block.Root(), World::None);
    }
}

void BM_WorldBuildImmediate(benchmark::State& state) {
    const ConceptBlock block(tree());
    for (auto _ : state) {
        World world(7, TYPE_COUNT);
        build(world, block);
        benchmark::DoNotOptimize(world.EntityCount());
        state.PauseTiming();
        world.Deinit();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * TREES * 5);
}
BENCHMARK(BM_WorldBuildImmediate)->Unit(benchmark::kMillisecond);

void BM_WorldLoadImage(benchmark::State& state) {
    std::string image;
    {
        const ConceptBlock block(tree());
        World world(7, TYPE_COUNT);
        build(world, block);
        std::ostringstream out;
        const bool serialized = world.Serialize(out);
        image = out.str();
        world.Deinit();
        if (!serialized) {
            state.SkipWithError("the world did not serialize");
            return;
        }
    }
    const DataLocation location(image.data(), static_cast<unsigned>(image.size()), "bench.wld.bin", false);
    for (auto _ : state) {
        World world(7, TYPE_COUNT);
        if (!world.InitFile(location)) {
            state.SkipWithError("the image did not load");
            break;
        }
        benchmark::DoNotOptimize(world.EntityCount());
        state.PauseTiming();
        world.Deinit();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * TREES * 5);
    state.counters["image_bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_WorldLoadImage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Talvek
