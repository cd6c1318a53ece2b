// Enemies at arena scale. A frame (world update, physics step, commit, flush) of 50 grunts
// chasing the Player over the path-finding grid by their behaviour tree against the same
// frame with their trees inactive (no tree file, so their steering has no goal), with the
// trees' own update alone beside them; and the grunt's swing as its tree node against the same
// cone fired straight at the combat system.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/WalledArenaMap.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/ai/AttackActions.h"
#include "game/ai/BehaviorTree.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/ai/NodeFactory.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/combat/StatusEffectSystem.h"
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
constexpr int Grunts = 50;
constexpr int FramesPerChase = 120;   // then the grunts are put back on their ring
constexpr uint32_t Side = 24;         // tiles of the open arena

constexpr float Centre = 12.0f;

// Grunt i's place on a ring of radius 9 round the arena's centre.
Vector3 ringPlace(int i) {
    const float a = float(i) / float(Grunts) * 6.2831855f;
    return {Centre + 9.0f * std::cos(a), 0.0f, Centre + 9.0f * std::sin(a)};
}

// The open walled arena's tile map, built once: its clearance takes long to measure.
bool buildMap() { return BuildWalledArenaMap(Side); }

// The open walled arena, the Player at its centre and the grunts on a ring round her; its
// world is emptied with the physics world (the map and the grid stay for the next).
class Arena {
public:
    explicit Arena(bool trees) {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        static const bool located =
            Talvek::DataLocation::Init() && Talvek::DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR);
        static const bool mapped = buildMap();
        ok_ = located && mapped;
        PhysicsWorld::Instance().Build();
        PathfindGrid::Instance().Build();
        make("Player", {at({Centre, 0, Centre}), Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString("PLAYER"))});
        Record tree(BehaviorTreeSystem::Id);
        if (trees) {
            tree.Set("Path", Talvek::FixedString("BehaviorTrees/Grunt.yml"));
        }
        for (int i = 0; i < Grunts; ++i) {
            grunts_.push_back(make("Grunt", {at(ringPlace(i)),
                                             Record(KinematicBodySystem::Id).Set<uint8_t>("CollisionLayerEnvironment", 1)
                                                 .Set<uint8_t>("CollisionLayerEnemy", 1),
                                             Record(ColliderSphereSystem::Id).Set("Radius", 0.2f),
                                             Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString("ENEMY")),
                                             Record(StatusEffectSystem::Id), Record(SteeringSystem::Id),
                                             Record(EnemySystem::Id), tree}));
        }
        Reset();
    }
    ~Arena() {
        world_.Deinit();
        PhysicsWorld::Instance().Clear();
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    bool Ok() const { return ok_; }
    // The grunts back on their ring, aggressive, so that each chase starts over.
    void Reset() {
        for (int i = 0; i < Grunts; ++i) {
            Talvek::TransformHandle transform = grunts_[i].Get<Talvek::TransformHandle>();
            transform.Position(ringPlace(i));
            KinematicBodyHandle body = grunts_[i].Get<KinematicBodyHandle>();
            if (body.Exists() && body.Body() != nullptr) {
                body.Body()->MoveTo(ringPlace(i));
            }
            EnemyHandle enemy = grunts_[i].Get<EnemyHandle>();
            enemy.Aggressive(1);
        }
        Frame();
    }
    void Frame() {
        world_.Update(Dt);
        PhysicsWorld& physics = PhysicsWorld::Instance();
        physics.Step(Dt);
        physics.commitPending_();
        physics.flushRemovals_();
    }
    const EntityHandle& Grunt(int i) const { return grunts_[i]; }
    Talvek::World& World() { return world_; }

private:
    static Record at(const Vector3& p) { return Record(Talvek::ComponentTypeId::Transform).Set("Position", p); }
    EntityHandle make(const std::string& name, const std::vector<Record>& records) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf(name, records)));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }

    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, 256};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
    std::vector<EntityHandle> grunts_;
    bool ok_ = false;
};

void runFrames(benchmark::State& state, bool trees) {
    Arena arena(trees);
    if (!arena.Ok()) {
        state.SkipWithError("the arena or the data folder did not set up");
        return;
    }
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
    state.SetItemsProcessed(state.iterations() * Grunts);
}

void BM_FiftyGruntsChasing(benchmark::State& state) { runFrames(state, true); }
BENCHMARK(BM_FiftyGruntsChasing)->Unit(benchmark::kMicrosecond);

void BM_FiftyGruntsTreesInactive(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_FiftyGruntsTreesInactive)->Unit(benchmark::kMicrosecond);

// The trees' own share of a chasing frame: the behaviour-tree update alone, the grunts held
// on their ring.
void BM_FiftyGruntTreesOnly(benchmark::State& state) {
    Arena arena(true);
    if (!arena.Ok()) {
        state.SkipWithError("the arena or the data folder did not set up");
        return;
    }
    auto& trees = *static_cast<BehaviorTreeSystem*>(arena.World().SystemByType(BehaviorTreeSystem::Id));
    for (auto _ : state) {
        trees.Update(Dt);
    }
    state.SetItemsProcessed(state.iterations() * Grunts);
}
BENCHMARK(BM_FiftyGruntTreesOnly)->Unit(benchmark::kMicrosecond);

// One grunt facing the Player at arm's length; her health is put back so that every swing
// lands the same way.
class Duel {
public:
    Duel() : arena_(false) {
        grunt_ = arena_.Grunt(0);
        EntityHandle player;
        arena_.World().EntityByName(player, "Player");
        Talvek::TransformHandle transform = grunt_.Get<Talvek::TransformHandle>();
        transform.Position({Centre, 0.0f, Centre + 1.0f});   // faces -Z, toward her
        transform.RecomputeWorld();
        enemy_ = grunt_.Get<EnemyHandle>();
        enemy_.Target(player);
        target_ = player.Get<CombatHandle>();
        tree_.owner = grunt_;
        node_.reset(static_cast<ExecuteAttackEnemyAction*>(NodeFactory::Instance().CreateInstance("A_ExecuteAttackEnemy")));
        node_->SetOwner(&tree_);
        node_->damage_ = 0.0f;
        cone_.source = grunt_;
        cone_.factionMask = target_.Faction();
        cone_.damage = 0.0f;
        cone_.attackKind = AttackKind::Heavy;
        cone_.apex = Talvek::Vector2(transform.Position().x, transform.Position().z);
        cone_.direction = -transform.World().Forward();
        cone_.angle = 45.0f;
        cone_.range = 1.0f;
    }
    bool Ok() const { return arena_.Ok() && node_ != nullptr && target_.Exists(); }
    ExecuteAttackEnemyAction& Node() { return *node_; }
    ConicAttackEvent& Cone() { return cone_; }
    CombatSystem& Combat() { return *target_.System(); }

private:
    Arena arena_;
    EntityHandle grunt_;
    EnemyHandle enemy_;
    CombatHandle target_;
    BehaviorTree tree_;
    std::unique_ptr<ExecuteAttackEnemyAction> node_;
    ConicAttackEvent cone_;
};

void BM_GruntSwingNode(benchmark::State& state) {
    Duel duel;
    if (!duel.Ok()) {
        state.SkipWithError("the duel did not set up");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(duel.Node().Execute(Dt));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GruntSwingNode);

void BM_GruntSwingConeDirect(benchmark::State& state) {
    Duel duel;
    if (!duel.Ok()) {
        state.SkipWithError("the duel did not set up");
        return;
    }
    for (auto _ : state) {
        duel.Cone().Fire(duel.Combat());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GruntSwingConeDirect);

}  // namespace
}  // namespace Quillmoor
