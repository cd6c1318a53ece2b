// The creatures' own costs. A spawner's release of one enemy, from the queue to a watched
// entity (queue, release, the handshake's creation, the watch), against creating the same
// concept directly with World::CreateEntityImmediate; and 1,000 Wroggit spits in flight
// (the spit system's update) against a plain loop computing the same arc positions.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/combat/WroggitSpitSystem.h"
#include "game/enemies/SpawnerSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/PhysicsWorld.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

Record at(const Vector3& p) { return Record(Talvek::ComponentTypeId::Transform).Set("Position", p); }

// A world with a frame handshake and a concept builder over one "Grunt" concept (transform,
// combat, enemy) baked into a scratch folder, and a spawner with one point.
class SpawnArena {
public:
    // The order matters: the component types are registered before any entity is made, the current
    // folder is changed before files are written by relative name, and the files exist before the
    // builder reads them. A failed step leaves ok_ false and the later guarded steps are skipped.
    SpawnArena() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        previous_ = std::filesystem::current_path();
        // The process id keeps two runs at the same time out of each other's folder, which the
        // destructor deletes whole.
        dir_ = std::filesystem::temp_directory_path() / ("quillmoor-spawnbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        Talvek::DataLocation::Deinit();
        ok_ = Talvek::DataLocation::Init();
        factory_.RegisterThreadingSystems(&sync_, nullptr);
        world_.Factory(&factory_);
        ok_ = ok_ && world_.InitThread();
        // The stream is a temporary, closed at the end of the statement, so the concept is
        // completely on disk before anything opens it. The index below is written the same way.
        std::ofstream("Grunt.bin", std::ios::binary)
            << Testing::ConceptOf("Grunt", {at({0, 0, 0}),
                                            Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString("ENEMY")),
                                            Record(EnemySystem::Id)})
                   .FileBytes();
        // The index ties the type name Grunt, which both benchmarks ask for, to the file written
        // just above.
        std::ofstream("edb.yml", std::ios::binary) << "Index:\n  Entities:\n    - Type: Grunt\n      File: Grunt\n";
        ok_ = ok_ && builder_.Init(Talvek::DataLocation("edb.yml"));
        world_.Builder(&builder_);
        // The spawner refers to this point by name, so the point is made, and the world updated
        // once, before the spawner exists. Its position is the one the direct benchmark sets by
        // hand.
        make("Point", {at({3, 0, 4})});
        world_.Update(0.0f);
        // A count followed by a fixed number of slots, copied into the attribute as one value.
        // Here one weight of 1 goes with the one point name, and the remaining slots are zero.
        struct FloatList {
            uint32_t count;
            float values[Talvek::ATTRIBUTE_ARRAY_SLOTS];
        } weights{1, {1}};
        const EntityHandle spawner =
            make("Spawner", {Record(SpawnerSystem::Id).SetStrings("Spawners_Name", {"Point"}).Set("Spawners_Probability", weights)});
        spawner_ = spawner.Get<SpawnerHandle>();
        spawners_ = static_cast<SpawnerSystem*>(world_.SystemByType(SpawnerSystem::Id));
    }
    // The world goes first, while the builder and the concept blocks it was given still exist. The
    // old current folder is restored before the scratch folder is removed, so the process does not
    // stand in a deleted directory.
    ~SpawnArena() {
        world_.Deinit();
        builder_.Deinit();
        Talvek::DataLocation::Deinit();
        PhysicsWorld::Instance().Clear();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    // An arena changes the process's current folder and deletes its scratch folder at the end, so
    // a copy would tear the same things down twice.
    SpawnArena(const SpawnArena&) = delete;
    SpawnArena& operator=(const SpawnArena&) = delete;

    // Callers test this before they use Spawners(), which dereferences the system pointer without
    // a check.
    bool Ok() const { return ok_ && spawner_.Exists(); }
    Talvek::World& World() { return world_; }
    Talvek::SyncPoint& Sync() { return sync_; }
    SpawnerHandle& Spawner() { return spawner_; }
    SpawnerSystem& Spawners() { return *spawners_; }
    // Removes the entity at once (the handshake's queue run here).
    void Remove(EntityHandle entity) {
        world_.DestroyEntity(entity);
        world_.ProcessQueues();
    }

private:
    EntityHandle make(const std::string& name, const std::vector<Record>& records) {
        // The block is kept as long as the arena. Since the vector holds pointers, its growth does
        // not move a block whose root was handed to the world.
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf(name, records)));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
    Talvek::SyncPoint sync_;
    Talvek::GameFactory factory_;
    Talvek::ConceptBuilder builder_;
    // Declared after the sync point, factory and builder, so it is destroyed before them.
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, 256};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
    SpawnerHandle spawner_;
    SpawnerSystem* spawners_ = nullptr;
    bool ok_ = false;
};

void BM_SpawnerReleaseOneEnemy(benchmark::State& state) {
    SpawnArena arena;
    if (!arena.Ok()) {
        state.SkipWithError("the spawn arena did not set up");
        return;
    }
    for (auto _ : state) {
        arena.Spawner().QueueSpawn("Grunt", 0);
        // Two seconds are passed in one step, so the benchmark measures the work of a release and
        // not the frames spent waiting for it.
        arena.Spawners().Update(2.0f);   // the point's wait runs out (or it releases at once)
        arena.Spawners().Update(0.0f);
        arena.Sync().Synchronize();      // the creation and the watch
        benchmark::DoNotOptimize(arena.Spawner().LiveSpawns().size());
        // back() needs a live spawn, which is there only after Synchronize. Removing it keeps the
        // population the same for every iteration, and both enemy benchmarks carry this cost
        // inside the timing.
        arena.Remove(arena.Spawner().LiveSpawns().back());
    }
}
BENCHMARK(BM_SpawnerReleaseOneEnemy);

void BM_CreateEntityImmediateOneEnemy(benchmark::State& state) {
    SpawnArena arena;
    if (!arena.Ok()) {
        state.SkipWithError("the spawn arena did not set up");
        return;
    }
    const Vector3 position(3, 0, 4);
    for (auto _ : state) {
        Talvek::ConceptData* instance = arena.World().CreateConceptInstance("Grunt");
        // The position is written into the fresh instance before creation, so the entity starts at
        // the spawner's point, without a later move.
        Talvek::ConceptModifier(instance).SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &position);
        EntityHandle created;
        arena.World().CreateEntityImmediate(created, instance, EntityHandle::None);
        // Both benchmarks run one handshake per enemy, so its cost does not separate them.
        arena.Sync().Synchronize();
        benchmark::DoNotOptimize(created.Handle());
        arena.Remove(created);
    }
}
BENCHMARK(BM_CreateEntityImmediateOneEnemy);

constexpr int Spits = 1000;
constexpr float Dt = 1.0f / 60.0f;

// 1,000 spits on long flights (they never burst within a run).
class SpitArena {
public:
    SpitArena() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        for (int i = 0; i < Spits; ++i) {
            // A grid of 40 columns and 25 rows, by integer division: spit 85 starts at x = 5, z =
            // 2.
            const Vector3 from(float(i % 40), 0.5f, float(i / 40));
            blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf(
                "Spit", {at(from), Record(WroggitSpitSystem::Id).Set("TargetPos", from + Vector3(1e5f, 0, 1e5f))})));
            EntityHandle out;
            world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        }
        system_ = static_cast<WroggitSpitSystem*>(world_.SystemByType(WroggitSpitSystem::Id));
    }
    ~SpitArena() { world_.Deinit(); }
    SpitArena(const SpitArena&) = delete;
    SpitArena& operator=(const SpitArena&) = delete;
    // Null when the world has no such system; the benchmark checks this before its loop.
    WroggitSpitSystem* System() { return system_; }

private:
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, 256};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
    WroggitSpitSystem* system_ = nullptr;
};

void BM_SpitsInFlight(benchmark::State& state) {
    SpitArena arena;
    if (arena.System() == nullptr) {
        state.SkipWithError("no spit system");
        return;
    }
    for (auto _ : state) {
        // The spits are not put back between iterations: each update carries on from the last
        // one's positions.
        arena.System()->Update(Dt);
    }
    state.SetItemsProcessed(state.iterations() * Spits);
}
BENCHMARK(BM_SpitsInFlight);

// The same arcs as plain arrays: ease, step, store.
void BM_SpitArcsPlainLoop(benchmark::State& state) {
    struct Arc {
        Vector3 position, direction;
        float elapsed, half, from, to;
    };
    std::vector<Arc> arcs(Spits);
    std::vector<Vector3> out(Spits);
    for (int i = 0; i < Spits; ++i) {
        // The figures follow from the spits' target, 1e5 away on both x and z: the distance is
        // about 141,421, which at 1.5 units a second takes 94,281 seconds, and half of that is
        // 47,140. The direction is the unit diagonal, and the height runs from 0.5 to 1.1.
        arcs[i] = {Vector3(float(i % 40), 0.5f, float(i / 40)), Vector3(0.7071f, 0, 0.7071f), 0.0f, 47140.0f, 0.5f, 1.1f};
    }
    for (auto _ : state) {
        for (int i = 0; i < Spits; ++i) {
            Arc& a = arcs[i];
            a.elapsed += Dt;
            // The height is computed anew from the elapsed time, while x and z add up step by
            // step. At time 0 the ease gives 0 and the height is 0.5; at the half time it gives 1
            // and the height is 1.1.
            a.position.y = Talvek::Interpolation::EaseCubicOut(a.elapsed / a.half) * (a.to - a.from) + a.from;
            // One step is 1.5 / 60 = 0.025 units along the direction, about 0.0177 on each axis.
            a.position.x += a.direction.x * 1.5f * Dt;
            a.position.z += a.direction.z * 1.5f * Dt;
            out[i] = a.position;
        }
        // Exposing the array and then clobbering memory makes the compiler really store the
        // positions; otherwise it could drop the loop's output.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Spits);
}
BENCHMARK(BM_SpitArcsPlainLoop);

}  // namespace
}  // namespace Quillmoor
