// The guardian at arena scale. A frame (world update, physics step, commit, flush) of a walled
// arena of 30 standing enemies and the Player with the guardian chasing her, against the same
// frame of the same world without the guardian; and the guardian's update raising one spike of
// a wave against making and queueing a "Spike" instance alone. Concepts come from the baked
// data's index.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/WalledArenaMap.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/enemies/Boss1HeadSystem.h"
#include "game/enemies/Boss1System.h"
#include "game/framework/GameComponentTypes.h"
#include "game/framework/TileMap.h"
#include "game/movement/PathfindGrid.h"
#include "game/movement/SteeringSystem.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/physics/PhysicsWorld.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr float Dt = 1.0f / 60.0f;
constexpr int Standing = 30;
constexpr int FramesPerChase = 120;   // then the guardian is put back
constexpr int SpikesPerSeam = 64;     // queued spikes made and cleared between timed runs
constexpr uint32_t Side = 20;
constexpr float Centre = 10.0f;
const Vector3 GuardianStart{Centre, 0, 16};

bool buildMap() { return BuildWalledArenaMap(Side); }

Record at(const Vector3& p) { return Record(Talvek::ComponentTypeId::Transform).Set("Position", p); }
Record combat(const char* side, float health) {
    return Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString(side)).Set("Health", health);
}

// The arena with its concepts, the Player at the south, 30 enemies standing on a ring, and
// the guardian when asked for.
class GuardianArena {
public:
    explicit GuardianArena(bool guardian) {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        static const bool located =
            Talvek::DataLocation::Init() && Talvek::DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR);
        static const bool mapped = buildMap();
        factory_.RegisterThreadingSystems(&sync_, nullptr);
        world_.Factory(&factory_);
        ok_ = located && mapped && world_.InitThread() && builder_.Init(Talvek::DataLocation("Data/edb.yml"));
        world_.Builder(&builder_);
        PhysicsWorld::Instance().Build();
        PathfindGrid::Instance().Build();
        make("Player", {at({Centre, 0, 3}), combat("PLAYER", 1.0e9f)});
        for (int i = 0; i < Standing; ++i) {
            const float a = float(i) / float(Standing) * 6.2831855f;
            make("Stander", {at({Centre + 8.0f * std::cos(a), 0, Centre + 8.0f * std::sin(a)}),
                             Record(KinematicBodySystem::Id).Set<uint8_t>("CollisionLayerEnvironment", 1),
                             Record(ColliderSphereSystem::Id).Set("Radius", 0.3f), combat("ENEMY", 1.0e9f),
                             Record(StatusEffectSystem::Id), Record(SteeringSystem::Id), Record(EnemySystem::Id)});
        }
        if (guardian) {
            makeGuardian();
        }
        Frame();
    }
    ~GuardianArena() {
        world_.Deinit();
        builder_.Deinit();
        PhysicsWorld::Instance().Clear();
    }
    GuardianArena(const GuardianArena&) = delete;
    GuardianArena& operator=(const GuardianArena&) = delete;

    bool Ok() const { return ok_ && (!guardian_.Exists() || boss_.Started()); }
    const Boss1Handle& Boss() const { return boss_; }
    Talvek::World& World() { return world_; }

    // The guardian back at its start, chasing from decide (it never comes near enough to fight).
    void Reset() {
        if (!boss_.Exists()) {
            return;
        }
        Talvek::TransformHandle transform = boss_.Transform();
        transform.Position(GuardianStart);
        if (KinematicBody* body = handleOf<KinematicBodyHandle>(guardian_).Body()) {
            body->MoveTo(GuardianStart);
        }
        boss_.State(Boss1State::Decide);
    }
    void Frame() {
        world_.Update(Dt);
        PhysicsWorld& physics = PhysicsWorld::Instance();
        physics.Step(Dt);
        physics.commitPending_();
        physics.flushRemovals_();
    }
    // The handshake: queued creations made, then every live spike removed at the next.
    void ClearSpikes() {
        sync_.Synchronize();
        for (unsigned id = 0; id < world_.EntityCount(); ++id) {
            EntityHandle e(&world_, id);
            if (world_.IsLive(id) && e.Name() == "Spike") {
                world_.DestroyEntity(e);
            }
        }
        sync_.Synchronize();
    }

private:
    template <class Handle>
    static Handle handleOf(const EntityHandle& e) {
        Handle h = e.Get<Handle>();
        return h;
    }
    EntityHandle make(const std::string& name, const std::vector<Record>& records) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf(name, records)));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }
    static Talvek::Test::ConceptDesc part(const std::string& name, const std::vector<Record>& records) {
        Talvek::Test::ConceptDesc desc{name, name, {}, {}};
        for (const Record& r : records) {
            desc.components.push_back({r.Type(), r.Bytes()});
        }
        return desc;
    }
    void makeGuardian() {
        Talvek::Test::ConceptDesc desc =
            part("Guardian", {at(GuardianStart), Record(KinematicBodySystem::Id).Set<uint8_t>("CollisionLayerEnvironment", 1),
                              Record(ColliderSphereSystem::Id).Set("Radius", 0.9f), Record(SteeringSystem::Id),
                              combat("ENEMY", 1.0e9f).Set("Vulnerability", Talvek::FixedString("I")),
                              Record(StatusEffectSystem::Id), Record(Boss1System::Id).Set("Boss Speed", 2.5f)});
        desc.children.push_back(part("Hand", {at({0.7f, 2.4f, -0.9f})}));
        desc.children.push_back(part("ArmEntangle", {at({0.7f, 0, -1.6f}),
                                                     combat("ENEMY", 100).Set("Vulnerability", Talvek::FixedString("E")),
                                                     Record(StatusEffectSystem::Id)}));
        desc.children.push_back(part("Head", {at({0, 0, 0}), combat("ENEMY", 10).Set("Vulnerability", Talvek::FixedString("E")),
                                              Record(KinematicBodySystem::Id), Record(Boss1HeadSystem::Id)}));
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc));
        world_.CreateEntityImmediate(guardian_, blocks_.back()->Root(), EntityHandle::None);
        boss_ = guardian_.Get<Boss1Handle>();
    }

    Talvek::SyncPoint sync_;
    Talvek::GameFactory factory_;
    Talvek::ConceptBuilder builder_;
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, 256};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
    EntityHandle guardian_;
    Boss1Handle boss_;
    bool ok_ = false;
};

void runArena(benchmark::State& state, bool guardian) {
    GuardianArena arena(guardian);
    if (!arena.Ok()) {
        state.SkipWithError("the arena, its concepts or the guardian did not set up");
        return;
    }
    arena.Reset();
    int frames = 0;
    for (auto _ : state) {
        arena.Frame();
        if (++frames == FramesPerChase) {
            state.PauseTiming();
            arena.Reset();
            frames = 0;
            state.ResumeTiming();
        }
    }
}

void BM_GuardianArenaFrameChasing(benchmark::State& state) { runArena(state, true); }
BENCHMARK(BM_GuardianArenaFrameChasing)->Unit(benchmark::kMicrosecond);

void BM_GuardianArenaFrameWithoutGuardian(benchmark::State& state) { runArena(state, false); }
BENCHMARK(BM_GuardianArenaFrameWithoutGuardian)->Unit(benchmark::kMicrosecond);

// The guardian's update with one spike of its wave due: the state function (dormant), the
// reactions and the spike made, filled and queued.
void BM_GuardianUpdateRaisingSpike(benchmark::State& state) {
    GuardianArena arena(true);
    if (!arena.Ok()) {
        state.SkipWithError("the arena, its concepts or the guardian did not set up");
        return;
    }
    const Boss1Handle& boss = arena.Boss();
    boss.State(Boss1State::Dormant);
    auto& system = *boss.System();
    int queued = 0;
    for (auto _ : state) {
        boss.WaveCount(0);
        boss.WaveTimer(1.0f);
        system.Update(Dt);
        if (++queued == SpikesPerSeam) {
            state.PauseTiming();
            arena.ClearSpikes();
            queued = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_GuardianUpdateRaisingSpike)->Unit(benchmark::kMicrosecond);

// The baseline: a "Spike" instance made and queued with World::CreateEntity, nothing else.
void BM_SpikeInstanceQueued(benchmark::State& state) {
    GuardianArena arena(false);
    if (!arena.Ok()) {
        state.SkipWithError("the arena or its concepts did not set up");
        return;
    }
    Talvek::World& world = arena.World();
    int queued = 0;
    for (auto _ : state) {
        world.CreateEntity(world.CreateConceptInstance("Spike"), EntityHandle::None);
        if (++queued == SpikesPerSeam) {
            state.PauseTiming();
            arena.ClearSpikes();
            queued = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SpikeInstanceQueued)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Quillmoor
