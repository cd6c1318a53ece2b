// Loading a level's tile map: a 256 x 256 map with four subdivisions (2.3 MB) loaded with its
// checks and fix-up, against only copying its bytes into a new block. Compiling a map: the
// clearance per walkable sub-cell of a walled 64 x 64 map and of the demo level's map, against
// one ring of 16 probe directions (their ratio over the mean rings is the overhead per ring).
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "game/framework/TileMap.h"
#include "game/physics/Collider.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/PhysicsBody.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {
namespace {

// The baked file of a walled 256 x 256 map with S = 4.
const std::string& bigMap() {
    static const std::string bytes = [] {
        TileMap& map = TileMap::Instance();
        if (!map.Create(256, 256, 4)) {
            return std::string();
        }
        for (uint32_t z = 0; z < 256; ++z) {
            for (uint32_t x = 0; x < 256; ++x) {
                map.SetCellFlag(x, z, 7, true);
                map.SetCellFlag(x, z, (x + z) % 4, true);
            }
        }
        const Talvek::BakedImage image = map.BakedCopy("bench");
        map.Unload();
        return std::string(image.Data(), image.Size());
    }();
    return bytes;
}

Talvek::DataLocation file(const std::string& bytes) {
    return Talvek::DataLocation(const_cast<char*>(bytes.data()), static_cast<unsigned>(bytes.size()), "Maps/bench.map",
                                false);
}

void BM_TileMapLoad(benchmark::State& state) {
    const std::string& bytes = bigMap();
    const Talvek::DataLocation location = file(bytes);
    TileMap& map = TileMap::Instance();
    for (auto _ : state) {
        if (!map.Load(location)) {
            state.SkipWithError("the map did not load");
            break;
        }
        benchmark::DoNotOptimize(map.View());
        map.Unload();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_TileMapLoad);

// The baseline: the same bytes copied into a new image, nothing checked or fixed.
void BM_TileMapCopyBytes(benchmark::State& state) {
    const std::string& bytes = bigMap();
    const Talvek::DataLocation location = file(bytes);
    for (auto _ : state) {
        Talvek::BakedImage image;
        if (!image.Load(location)) {
            state.SkipWithError("the bytes did not copy");
            break;
        }
        benchmark::DoNotOptimize(image.Data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_TileMapCopyBytes);

}  // namespace
}  // namespace Quillmoor

namespace Quillmoor {
namespace {

// A 64 x 64 floor with S = 2 walled round its edge, as text.
std::string walledMapText() {
    std::string text = "64 64 2\n";
    for (int row = 0; row < 64; ++row) {
        const int z = 63 - row;
        for (int x = 0; x < 64; ++x) {
            const int flags = 128 | (x == 63 ? 1 : 0) | (z == 63 ? 2 : 0) | (x == 0 ? 4 : 0) | (z == 0 ? 8 : 0);
            text += std::to_string(flags) + " ";
        }
    }
    for (int i = 0; i < 64 * 64; ++i) {
        text += "32768 ";
    }
    return text + "\n0\n";
}

// The whole clearance of a text map, per walkable sub-cell; the counter "rings" is the mean
// number of probe rings a sub-cell took.
void clearanceOf(benchmark::State& state, const std::string& text) {
    TileMap& map = TileMap::Instance();
    const Talvek::DataLocation source(const_cast<char*>(text.data()), static_cast<unsigned>(text.size()), "bench.map",
                                      false);
    uint64_t walkable = 0;
    uint64_t rings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!map.LoadText(source)) {
            state.SkipWithError("the map did not parse");
            break;
        }
        PhysicsWorld::Instance().Clear();
        PhysicsWorld::Instance().Build();
        state.ResumeTiming();
        map.ComputeClearance();
        state.PauseTiming();
        walkable = rings = 0;
        for (uint32_t r = 0; r < map.View()->SubDepth(); ++r) {
            for (uint32_t c = 0; c < map.View()->SubWidth(); ++c) {
                if (map.SubCellFlags(c, r) == 0 || map.Clearance(c, r) == 0) {
                    continue;
                }
                ++walkable;
                rings += map.Clearance(c, r);
            }
        }
        PhysicsWorld::Instance().Clear();
        map.Unload();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(walkable));
    state.counters["rings"] = walkable == 0 ? 0.0 : double(rings) / double(walkable);
}

void BM_ClearanceWalledMap(benchmark::State& state) { clearanceOf(state, walledMapText()); }
// Minutes per run: the open middle grows to the ring limit, each ring walking the cells under it.
BENCHMARK(BM_ClearanceWalledMap)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ClearanceDemoMap(benchmark::State& state) {
    std::ifstream in(std::string(TALVEK_BENCH_SOURCE_DIR) + "/data/maps/healthy-level-1_v02.map");
    clearanceOf(state, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}
BENCHMARK(BM_ClearanceDemoMap)->Unit(benchmark::kMillisecond)->Iterations(20);

// The baseline: one ring of 16 probe directions in the open middle of the walled map, the
// tile-wall test and the static-collider query each time, as the clearance runs them.
void BM_ClearanceProbeRing(benchmark::State& state) {
    TileMap& map = TileMap::Instance();
    const std::string text = walledMapText();
    if (!map.LoadText(Talvek::DataLocation(const_cast<char*>(text.data()), static_cast<unsigned>(text.size()),
                                           "bench.map", false))) {
        state.SkipWithError("the map did not parse");
        return;
    }
    PhysicsWorld& world = PhysicsWorld::Instance();
    world.Clear();
    world.Build();
    PhysicsBody body(Talvek::Vector3(0.0f, 0.0f, 0.0f), 0.0f,
                     PhysicsBody::Enabled | PhysicsBody::CollisionLayerEnvironment, 1.0f, 0.0f);
    ColliderSphere sphere(&body, Talvek::Matrix::Identity, 0.2328f);
    const std::vector<ColliderSphere*> movers{&sphere};
    const Talvek::Vector3 centre(32.25f, 0.0f, 32.25f);
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            const float angle = float(i) * 2.0f * Talvek::Math::PI * 0.0625f;
            body.previousPosition_ = body.position_;
            body.position_ = centre;
            body.displacement_ = Talvek::Vector3(std::cos(angle) * 0.2328f, 0.0f, std::sin(angle) * 0.2328f);
            benchmark::DoNotOptimize(HeightMapCollision::Resolve(movers, false));
            benchmark::DoNotOptimize(world.SphereOverlapsStatic(sphere));
        }
    }
    world.Clear();
    map.Unload();
}
BENCHMARK(BM_ClearanceProbeRing);

}  // namespace
}  // namespace Quillmoor
