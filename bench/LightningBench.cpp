// The ribbons of 100 bolts of 10 path points, built as a frame builds them (the view-plane
// sides, the thickness profile, the quads), against a plain loop writing as many vertices.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/LightningSystem.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;
using Testing::Record;

constexpr int BOLTS = 100;
constexpr uint32_t POINTS = 10;
constexpr unsigned VERTICES = BOLTS * (POINTS - 1) * 4;

class Storm {
public:
    Storm() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        for (int i = 0; i < BOLTS; ++i) {
            Record bolt(LightningSystem::Id);
            bolt.Set("Subdivision", POINTS)
                .SetArray<Vector3>("ControlPoints", {{float(i), 0, 0}, {float(i), 5, 1}, {float(i) + 1, 10, 0}})
                .SetArray<float>("JitterRadius", {0.0f, 0.5f, 0.0f})
                .SetArray<float>("Thickness", {1.0f, 0.5f});
            const std::vector<Record> records{Record(Talvek::ComponentTypeId::Transform), bolt};
            blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf("Bolt", records)));
            Talvek::EntityHandle out;
            world_.CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        }
    }
    ~Storm() { world_.Deinit(); }
    Storm(const Storm&) = delete;
    Storm& operator=(const Storm&) = delete;

    LightningSystem& Bolts() { return *static_cast<LightningSystem*>(world_.SystemByType(LightningSystem::Id)); }

private:
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, ComponentTypeId::TriggerControl + 1};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

void BM_LightningRibbonsThroughTheSystem(benchmark::State& state) {
    Storm storm;
    LightningSystem& bolts = storm.Bolts();
    const Talvek::Matrix view = Talvek::Matrix::Identity;
    std::vector<Talvek::PositionUVColorVertex> out;
    out.reserve(VERTICES);
    for (auto _ : state) {
        out.clear();
        for (unsigned i = 0; i < BOLTS; ++i) {
            bolts.BuildRibbon(i, view, view, out);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * VERTICES);
}
BENCHMARK(BM_LightningRibbonsThroughTheSystem);

// As many vertices written from precomputed positions, with one colour.
void BM_LightningRibbonsPlainLoop(benchmark::State& state) {
    std::vector<Vector3> positions(VERTICES);
    for (unsigned v = 0; v < VERTICES; ++v) {
        positions[v] = Vector3(float(v % 10), float(v % 7), 0);
    }
    const Talvek::Color white(1, 1, 1, 1);
    std::vector<Talvek::PositionUVColorVertex> out;
    out.reserve(VERTICES);
    for (auto _ : state) {
        out.clear();
        for (unsigned v = 0; v < VERTICES; ++v) {
            out.emplace_back(positions[v], Talvek::Vector2(float(v & 1), float((v >> 1) & 1)), white);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * VERTICES);
}
BENCHMARK(BM_LightningRibbonsPlainLoop);

}  // namespace
}  // namespace Quillmoor
