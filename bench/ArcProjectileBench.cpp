// One update of 1,000 arc projectiles in flight through the arc projectile system (columns,
// the transform handle per row, the roll), against a plain loop computing the same positions
// and rolls over arrays.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/combat/ArcProjectileSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;
using Testing::Record;

constexpr int PROJECTILES = 1000;
// Frames this short keep every projectile in flight for the whole run.
constexpr float DT = 1e-6f;

Vector3 startOf(int i) { return Vector3(float(i % 40), 1.0f, float(i / 40)); }
Vector3 targetOf(int i) { return startOf(i) + Vector3(400.0f, -1.0f, 300.0f); }

class Volley {
public:
    Volley() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        for (int i = 0; i < PROJECTILES; ++i) {
            const std::vector<Record> records{
                Record(Talvek::ComponentTypeId::Transform).Set("Position", startOf(i)),
                Record(ArcProjectileSystem::Id).Set("TargetPoint", targetOf(i)).Set("Speed", 1.0f)};
            blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf("Bomb", records)));
            Talvek::EntityHandle out;
            world_.CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        }
    }
    ~Volley() { world_.Deinit(); }
    Volley(const Volley&) = delete;
    Volley& operator=(const Volley&) = delete;

    ArcProjectileSystem& Arcs() { return *static_cast<ArcProjectileSystem*>(world_.SystemByType(ArcProjectileSystem::Id)); }

private:
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, ComponentTypeId::TriggerControl + 1};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

void BM_ArcProjectilesThroughTheSystem(benchmark::State& state) {
    Volley volley;
    ArcProjectileSystem& arcs = volley.Arcs();
    for (auto _ : state) {
        arcs.Update(DT);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PROJECTILES);
}
BENCHMARK(BM_ArcProjectilesThroughTheSystem);

// The same flight over plain arrays: elapsed, position on the arc, the roll.
void BM_ArcProjectilesPlainArrays(benchmark::State& state) {
    std::vector<Vector3> start(PROJECTILES), velocity(PROJECTILES), position(PROJECTILES), rotation(PROJECTILES);
    std::vector<float> elapsed(PROJECTILES, 0.0f), flight(PROJECTILES, 500.0f), gravity(PROJECTILES, 0.5f);
    for (int i = 0; i < PROJECTILES; ++i) {
        start[i] = startOf(i);
        velocity[i] = Vector3(0.8f, 125.0f, 0.6f);
    }
    for (auto _ : state) {
        for (int i = 0; i < PROJECTILES; ++i) {
            if (elapsed[i] >= flight[i]) {
                continue;
            }
            const float t = elapsed[i] + DT;
            elapsed[i] = t;
            const Vector3& v = velocity[i];
            const Vector3& s = start[i];
            position[i] = Vector3(s.x + v.x * t, s.y + v.y * t - 0.5f * gravity[i] * t * t, s.z + v.z * t);
            rotation[i].z += 360.0f * DT;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PROJECTILES);
}
BENCHMARK(BM_ArcProjectilesPlainArrays);

}  // namespace
}  // namespace Quillmoor
