// The grid path finder against a plain A* (binary heap, each cell's eight step tests cached
// from the same CanStep) on the demo level's map and on a 128 × 128 map with scattered walls
// and pits, over the same 100 start/goal pairs. A third run is the plain A* calling CanStep
// live: its difference to the cached run is what the step tests cost.
// Run: TalvekBench --benchmark_filter=Pathfind
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Random.h"
#include "game/movement/PathfindGrid.h"
#include "game/framework/TileMap.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {
namespace {

constexpr float Radius = 0.4f;
constexpr int Pairs = 100;
constexpr int Steps[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

struct Pair {
    uint32_t fromColumn, fromRow, toColumn, toRow;
};

// Loads the map (demo: the baked level map; else a generated size × size map), builds physics
// and the grid, and draws the pairs among walkable cells with a fixed seed.
bool prepare(int size, std::vector<Pair>& pairs) {
    TileMap& map = TileMap::Instance();
    if (size == 0) {
        static const bool located =
            Talvek::DataLocation::Init() && Talvek::DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR);
        if (!located || !map.Load("Maps/healthy-level-1_v02.map")) {
            return false;
        }
    } else {
        if (!map.Create(uint32_t(size), uint32_t(size), 1)) {
            return false;
        }
        Talvek::Random random(7);
        for (uint32_t z = 0; z < uint32_t(size); ++z) {
            for (uint32_t x = 0; x < uint32_t(size); ++x) {
                const int roll = random.Next() % 100;
                map.SetCellFlag(x, z, 7, true);
                map.SetCellFlag(x, z, 6, roll < 4);                 // pits
                map.SetCellFlag(x, z, roll % 4, roll >= 4 && roll < 16);   // a wall on one edge
            }
        }
        map.ComputeClearance();
    }
    PhysicsWorld::Instance().Build();
    PathfindGrid& grid = PathfindGrid::Instance();
    grid.Build();
    Talvek::Random random(11);
    std::vector<uint32_t> open;
    for (uint32_t i = 0; i < grid.Width() * grid.Height(); ++i) {
        if (grid.Node(i) != nullptr && grid.HasClearance(i % grid.Width(), i / grid.Width(), Radius)) {
            open.push_back(i);
        }
    }
    pairs.clear();
    while (pairs.size() < size_t(Pairs) && !open.empty()) {
        const uint32_t a = open[size_t(random.Next()) % open.size()];
        const uint32_t b = open[size_t(random.Next()) % open.size()];
        pairs.push_back({a % grid.Width(), a / grid.Width(), b % grid.Width(), b / grid.Width()});
    }
    return !pairs.empty();
}

// A textbook A* over the same grid, costs and heuristic, with a binary heap and lazy
// deletion; the step test is the cached bit or a live CanStep.
class PlainAStar {
public:
    void Cache() {
        PathfindGrid& grid = PathfindGrid::Instance();
        width_ = grid.Width();
        height_ = grid.Height();
        steps_.assign(size_t(width_) * height_, 0);
        for (uint32_t r = 0; r < height_; ++r) {
            for (uint32_t c = 0; c < width_; ++c) {
                for (int s = 0; s < 8; ++s) {
                    const int nc = int(c) + Steps[s][0];
                    const int nr = int(r) + Steps[s][1];
                    if (inside_(nc, nr) && grid.CanStep(uint32_t(nc), uint32_t(nr), c, r, Radius)) {
                        steps_[size_t(r) * width_ + c] |= uint8_t(1u << s);
                    }
                }
            }
        }
        cost_.assign(steps_.size(), 0.0f);
        closed_.assign(steps_.size(), 0);
    }

    bool Find(const Pair& p, bool live) {
        PathfindGrid& grid = PathfindGrid::Instance();
        std::fill(cost_.begin(), cost_.end(), INFINITY);
        std::fill(closed_.begin(), closed_.end(), uint8_t(0));
        using Entry = std::pair<float, uint32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const uint32_t start = p.fromRow * width_ + p.fromColumn;
        const uint32_t goal = p.toRow * width_ + p.toColumn;
        cost_[start] = 0.0f;
        open.push({heuristic_(p.fromColumn, p.fromRow, p), start});
        while (!open.empty()) {
            const uint32_t current = open.top().second;
            open.pop();
            if (closed_[current] != 0) {
                continue;
            }
            if (current == goal) {
                return true;
            }
            closed_[current] = 1;
            const uint32_t c = current % width_;
            const uint32_t r = current / width_;
            for (int s = 0; s < 8; ++s) {
                const int nc = int(c) + Steps[s][0];
                const int nr = int(r) + Steps[s][1];
                if (!inside_(nc, nr)) {
                    continue;
                }
                const bool can = live ? grid.CanStep(uint32_t(nc), uint32_t(nr), c, r, Radius)
                                      : (steps_[current] & (1u << s)) != 0;
                if (!can) {
                    continue;
                }
                const uint32_t next = uint32_t(nr) * width_ + uint32_t(nc);
                const float step = (Steps[s][0] != 0 && Steps[s][1] != 0) ? PathfindGrid::DiagonalCost : 1.0f;
                const float cost = cost_[current] + step + PathfindGrid::ReservedPenalty * float(grid.occupancy_[next]);
                if (cost < cost_[next]) {
                    cost_[next] = cost;
                    open.push({cost + heuristic_(uint32_t(nc), uint32_t(nr), p), next});
                }
            }
        }
        return false;
    }

private:
    bool inside_(int c, int r) const { return c >= 0 && r >= 0 && uint32_t(c) < width_ && uint32_t(r) < height_; }
    static float heuristic_(uint32_t c, uint32_t r, const Pair& p) {
        const float dx = std::fabs(float(p.toColumn) - float(c));
        const float dz = std::fabs(float(p.toRow) - float(r));
        return std::max(dx, dz) - std::min(dx, dz) + PathfindGrid::DiagonalCost * std::min(dx, dz);
    }

    uint32_t width_ = 0, height_ = 0;
    std::vector<uint8_t> steps_;
    std::vector<float> cost_;
    std::vector<uint8_t> closed_;
};

void finish() {
    PathfindGrid::Instance().Shutdown();
    PhysicsWorld::Instance().Clear();
    TileMap::Instance().Unload();
}

// range(0): 0 the demo map, else the side of a generated map.
void BM_PathfindFindPath(benchmark::State& state) {
    std::vector<Pair> pairs;
    if (!prepare(int(state.range(0)), pairs)) {
        state.SkipWithError("no map");
        return;
    }
    int found = 0;
    for (auto _ : state) {
        for (const Pair& p : pairs) {
            found += PathfindGrid::Instance().FindPath(p.fromColumn, p.fromRow, p.toColumn, p.toRow, Radius) ? 1 : 0;
        }
    }
    state.counters["found"] = double(found) / double(state.iterations());
    finish();
}

void plainAStar(benchmark::State& state, bool live) {
    std::vector<Pair> pairs;
    if (!prepare(int(state.range(0)), pairs)) {
        state.SkipWithError("no map");
        return;
    }
    PlainAStar search;
    search.Cache();
    int found = 0;
    for (auto _ : state) {
        for (const Pair& p : pairs) {
            found += search.Find(p, live) ? 1 : 0;
        }
    }
    state.counters["found"] = double(found) / double(state.iterations());
    finish();
}

void BM_PathfindPlainCached(benchmark::State& state) { plainAStar(state, false); }
void BM_PathfindPlainLive(benchmark::State& state) { plainAStar(state, true); }

BENCHMARK(BM_PathfindFindPath)->Arg(0)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathfindPlainCached)->Arg(0)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathfindPlainLive)->Arg(0)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Quillmoor
