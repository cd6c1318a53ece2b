// The entity world's per-frame and handshake costs: the transform update of a 10,000-entity
// hierarchy, a one-column system update against a plain vector loop, and entity creation and
// destruction through the handshake queues.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Talvek {
namespace {

using Test::ConceptBlock;
using Test::ConceptDesc;

constexpr unsigned TYPE_COUNT = 32;

// The work of one update on a range of values, shared by the system and the plain loop so
// that the two differ only in how they reach the values.
inline void drift(float* first, float* last, float step) {
    for (float* value = first; value != last; ++value) {
        *value += step;
    }
}

// One float column, advanced by every update.
class DriftSystem : public EntitySystem {
public:
    static constexpr unsigned Id = 18;
    static inline const float defaultValue_ = 0.0f;
    static EntitySystem* Create() { return new DriftSystem; }

    unsigned SystemId() const override { return Id; }
    bool Init() override {
        RegisterColumn<&defaultValue_>(value_);
        return PostInit();
    }
    void Drift(float dt) {
        float* values = value_.data();
        ForEachActiveRun([values, step = dt * 0.5f](unsigned begin, unsigned end) {
            drift(values + begin, values + end, step);
        });
    }

    std::vector<float> value_;
};

const SystemRegistrar driftRegistrar(DriftSystem::Id, &DriftSystem::Create);

std::vector<char> placement(float x) {
    const Vector3 values[3] = {Vector3(x, 0, 0), Vector3(0, 15, 0), Vector3(1, 1, 1)};
    std::vector<char> bytes(sizeof(values));
    std::memcpy(bytes.data(), values, sizeof(values));
    return bytes;
}

// Groups of three: a root, its child and its grandchild, so a third of the entities sit two
// levels deep.
void BM_TransformUpdatePerEntity(benchmark::State& state) {
    World world(7, TYPE_COUNT);
    ConceptDesc leaf{"Grand", "Placed", {{TransformSystem::Id, placement(1)}}, {}};
    ConceptDesc middle{"Child", "Placed", {{TransformSystem::Id, placement(1)}}, {leaf}};
    ConceptBlock group(ConceptDesc{"Root", "Placed", {{TransformSystem::Id, placement(3)}}, {middle}});
    ConceptBlock single(ConceptDesc{"Single", "Placed", {{TransformSystem::Id, placement(2)}}, {}});
    const unsigned count = 10000;
    for (unsigned made = 0; made < count;) {
        EntityHandle out;
        const bool tree = count - made >= 3;
        world.CreateEntityImmediate(out, tree ? group.Root() : single.Root(), EntityHandle::None);
        made += tree ? 3 : 1;
    }
    auto* transforms = static_cast<TransformSystem*>(world.SystemByType(TransformSystem::Id));
    for (auto _ : state) {
        transforms->ResetTransform(0.016f);
        transforms->UpdateTransform(0.016f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    world.Deinit();
}
BENCHMARK(BM_TransformUpdatePerEntity)->Unit(benchmark::kMicrosecond);

void BM_ColumnUpdateThroughSystem(benchmark::State& state) {
    World world(7, TYPE_COUNT);
    ConceptBlock block(ConceptDesc{"Drifter", "Drift", {{DriftSystem::Id, {}}}, {}});
    EntityHandle out;
    world.CreateEntityImmediate(out, block.Root(), EntityHandle::None);
    auto* drift = static_cast<DriftSystem*>(world.SystemByType(DriftSystem::Id));
    for (unsigned i = 1; i < 100000; ++i) {
        drift->CreateComponent(0);
    }
    for (auto _ : state) {
        drift->Drift(0.016f);
        benchmark::DoNotOptimize(drift->value_.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
    world.Deinit();
}
BENCHMARK(BM_ColumnUpdateThroughSystem)->Unit(benchmark::kMicrosecond);

void BM_ColumnUpdatePlainVector(benchmark::State& state) {
    std::vector<float> values(100000, 0.0f);
    for (auto _ : state) {
        drift(values.data(), values.data() + values.size(), 0.016f * 0.5f);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_ColumnUpdatePlainVector)->Unit(benchmark::kMicrosecond);

// Queues 10,000 creations, applies them at one handshake, then queues and applies their
// destruction (each entity named, with a transform).
void BM_CreateAndDestroyThroughQueues(benchmark::State& state) {
    World world(7, TYPE_COUNT);
    ConceptBlock block(ConceptDesc{"Crate", "Placed", {{TransformSystem::Id, placement(0)}}, {}});
    const unsigned count = 10000;
    for (auto _ : state) {
        for (unsigned i = 0; i < count; ++i) {
            world.CreateEntity(block.Root(), EntityHandle::None);
        }
        world.ProcessQueues();
        for (auto it = world.GetEntityIterator(); it.Valid(); ++it) {
            EntityHandle entity = *it;
            world.DestroyEntity(entity);
        }
        world.ProcessQueues();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    world.Deinit();
}
BENCHMARK(BM_CreateAndDestroyThroughQueues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Talvek
