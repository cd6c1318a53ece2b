// A component lookup through EntityHandle::Get against the same two steps written in place
// (the world's system of the type, the entity's component pointer), over 1,000 entities of
// which every other one has the component.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Talvek {
namespace {

// An even count, so alternating gives 500 entities with a Transform and 500 without. It is also
// the item count per iteration, so the reported rate is per lookup, hits and misses together.
constexpr unsigned ENTITIES = 1000;

// The population both benchmarks look through. Each builds its own before its timed loop, so
// creating the entities is not measured.
class LookupWorld {
public:
    LookupWorld() {
        const Vector3 values[3] = {Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(1, 1, 1)};
        // The component's data goes in as raw bytes: three vectors laid end to end, so their order
        // and size are the record's layout.
        std::vector<char> record(sizeof(values));
        std::memcpy(record.data(), values, sizeof(values));
        const Test::ConceptDesc with{"With", "Thing", {{ComponentTypeId::Transform, record}}, {}};
        const Test::ConceptDesc without{"Without", "Thing", {}, {}};
        blocks_.push_back(std::make_unique<Test::ConceptBlock>(with));
        blocks_.push_back(std::make_unique<Test::ConceptBlock>(without));
        // Entity 0 takes the block with the component, entity 1 the one without, and so on, so a
        // hit and a miss alternate through the loop.
        for (unsigned i = 0; i < ENTITIES; ++i) {
            EntityHandle out;
            world_.CreateEntityImmediate(out, blocks_[i % 2]->Root(), EntityHandle::None);
            entities_.push_back(out);
        }
    }
    // Members are destroyed in reverse order, blocks_ before world_, so the world is emptied here
    // while the concept blocks its entities were made from still exist.
    ~LookupWorld() { world_.Deinit(); }

    World world_{7, 32};
    std::vector<EntityHandle> entities_;
    std::vector<std::unique_ptr<Test::ConceptBlock>> blocks_;
};

void BM_LookupThroughGet(benchmark::State& state) {
    LookupWorld lookups;
    for (auto _ : state) {
        unsigned found = 0;
        for (const EntityHandle& entity : lookups.entities_) {
            TransformHandle transform = entity.Get<TransformHandle>();
            found += transform.Exists() ? 1u : 0u;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * ENTITIES);
}
BENCHMARK(BM_LookupThroughGet);

void BM_LookupInPlace(benchmark::State& state) {
    LookupWorld lookups;
    for (auto _ : state) {
        unsigned found = 0;
        for (const EntityHandle& entity : lookups.entities_) {
            TransformHandle transform;
            // Null for the odd entities, which then skip the system lookup and keep the default
            // handle that Exists() counts as 0.
            unsigned* component = entity.ComponentHandle(ComponentTypeId::Transform);
            if (component != nullptr) {
                if (auto* system = static_cast<TransformSystem*>(entity.GetWorld()->SystemByType(ComponentTypeId::Transform))) {
                    transform = TransformHandle(system, component);
                }
            }
            found += transform.Exists() ? 1u : 0u;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * ENTITIES);
}
BENCHMARK(BM_LookupInPlace);

}  // namespace
}  // namespace Talvek
