// The physics entity systems at level scale. A frame of 300 walkers (transform, kinematic
// body, sphere collider, jumpable entity) on the demo level's baked tile map (world update
// with its phases 1 to 3, then the step, commit and flush) against the same 300 bodies
// stepped bare; and the box-trigger update of 500 triggers against a plain loop of the same
// box maths.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Random.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/framework/TileMap.h"
#include "game/physics/Collider.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/physics/PhysicsWorld.h"
#include "game/triggers/OBBTriggerSystem.h"
#include "game/triggers/TriggerListSystem.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Math;
using Talvek::Matrix;
using Talvek::Vector3;
using Testing::Record;

constexpr float Dt = 1.0f / 60.0f;

// A world of entities made in code, torn down with the physics world and the tile map.
class Level {
public:
    Level() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        static const bool located =
            Talvek::DataLocation::Init() && Talvek::DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR);
        loaded_ = located && TileMap::Instance().Load("Maps/healthy-level-1_v02.map");
        Talvek::Random::Shared().Seed(7);
    }
    ~Level() {
        world_.Deinit();
        PhysicsWorld::Instance().Clear();
        TileMap::Instance().Unload();
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    bool Loaded() const { return loaded_; }
    EntityHandle Make(const std::string& name, const std::vector<Record>& components) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf(name, components)));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }
    Talvek::World& World() { return world_; }

    // A point on the walkable floor of either room, off the pit and the raised corner.
    static Vector3 FloorPoint(int i) {
        const bool left = i % 2 == 0;
        return {Math::Random(left ? 5.5f : 8.5f, left ? 6.5f : 9.5f), 0.0f, Math::Random(1.5f, 9.5f)};
    }
    static Record At(const Vector3& p) { return Record(Talvek::ComponentTypeId::Transform).Set("Position", p); }

private:
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, ComponentTypeId::OBBTrigger + 1};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
    bool loaded_ = false;
};

constexpr int Walkers = 300;

// Each walker's steering: a fixed heading, written every frame as a controller would.
Vector3 heading(int i) {
    const float angle = 0.37f * static_cast<float>(i);
    return {1.5f * std::cos(angle), 0.0f, 1.5f * std::sin(angle)};
}

void BM_WalkerFrame(benchmark::State& state) {
    Level level;
    if (!level.Loaded()) {
        state.SkipWithError("the demo level's baked tile map did not load");
        return;
    }
    std::vector<KinematicBodyHandle> bodies;
    for (int i = 0; i < Walkers; ++i) {
        const EntityHandle walker = level.Make(
            "Walker", {Level::At(Level::FloorPoint(i)),
                       Record(KinematicBodySystem::Id).Set<uint8_t>("CollisionLayerEnvironment", 1)
                           .Set<uint8_t>("CollisionLayer0", 1).Set<uint8_t>("UseHeightMap", 1),
                       Record(ColliderSphereSystem::Id).Set("Radius", 0.2f),
                       Record(JumpableEntitySystem::Id).Set("JumpTriggerDuration", 0.1f).Set("JumpForce", 0.1f)});
        KinematicBodyHandle body = walker.Get<KinematicBodyHandle>();
        bodies.push_back(body);
    }
    PhysicsWorld& physics = PhysicsWorld::Instance();
    physics.Build();
    for (auto _ : state) {
        for (int i = 0; i < Walkers; ++i) {
            bodies[i].Velocity(heading(i));
        }
        level.World().Update(Dt);
        physics.Step(Dt);
        physics.commitPending_();
        physics.flushRemovals_();
    }
    state.SetItemsProcessed(state.iterations() * Walkers);
}
BENCHMARK(BM_WalkerFrame);

void BM_WalkerBareStep(benchmark::State& state) {
    Level level;
    if (!level.Loaded()) {
        state.SkipWithError("the demo level's baked tile map did not load");
        return;
    }
    PhysicsWorld& physics = PhysicsWorld::Instance();
    std::vector<KinematicBody*> bodies;
    for (int i = 0; i < Walkers; ++i) {
        KinematicBody* body = physics.AddKinematicBody(Level::FloorPoint(i), 0.0f, 1.0f, 0.0f);
        body->flags_ |= PhysicsBody::CollisionLayerEnvironment | PhysicsBody::CollisionLayer0;
        (void)physics.AddSphere(body, Matrix::Identity, 0.2f);
        bodies.push_back(body);
    }
    physics.Build();
    for (auto _ : state) {
        for (int i = 0; i < Walkers; ++i) {
            bodies[i]->velocity_ = heading(i);
            bodies[i]->flags_ |= PhysicsBody::DisplacementSetLastStep;
        }
        physics.Step(Dt);
        physics.commitPending_();
        physics.flushRemovals_();
    }
    state.SetItemsProcessed(state.iterations() * Walkers);
}
BENCHMARK(BM_WalkerBareStep);

constexpr int Triggers = 500;

// The boxes: a row of turned, scaled boxes around the level, half of them holding the tracker.
Matrix triggerWorld(int i) {
    return Matrix::Translation(Vector3(0.02f * static_cast<float>(i), 0.5f, 5.0f)) *
           Matrix::RotationEuler(Talvek::Degree(0), Talvek::Degree(3.0f * static_cast<float>(i)), Talvek::Degree(0));
}
const Vector3 triggerSize(1.5f, 2.0f, 1.0f);
const Vector3 trackerPoint(5.0f, 0.5f, 5.0f);

void BM_BoxTriggers(benchmark::State& state) {
    Level level;
    level.Make("Tracker", {Level::At(trackerPoint)});
    for (int i = 0; i < Triggers; ++i) {
        Vector3 translation;
        const Matrix m = triggerWorld(i);
        translation = m.Position();
        level.Make("Box", {Record(Talvek::ComponentTypeId::Transform).Set("Position", translation)
                               .Set("Rotation", Vector3(0, 3.0f * static_cast<float>(i), 0)),
                           Record(OBBTriggerSystem::Id).Set("TrackerName", Talvek::FixedString("Tracker"))
                               .Set("Size", triggerSize),
                           Record(TriggerListSystem::Id)});
    }
    level.World().Update(Dt);   // world matrices, first firings
    auto& triggers = *static_cast<OBBTriggerSystem*>(level.World().SystemByType(OBBTriggerSystem::Id));
    for (auto _ : state) {
        triggers.Update(Dt);
    }
    state.SetItemsProcessed(state.iterations() * Triggers);
}
BENCHMARK(BM_BoxTriggers);

void BM_BoxTriggerMaths(benchmark::State& state) {
    std::vector<Matrix> worlds;
    for (int i = 0; i < Triggers; ++i) {
        worlds.push_back(triggerWorld(i));
    }
    std::vector<uint32_t> fired(Triggers, 0);
    for (auto _ : state) {
        for (int i = 0; i < Triggers; ++i) {
            Vector3 q = trackerPoint;
            (worlds[i] * Matrix::Scale(0.5f * triggerSize)).AffineInversed().Transform(q);
            const bool inside = q.x >= -1 && q.x <= 1 && q.y >= -1 && q.y <= 1 && q.z >= -1 && q.z <= 1;
            fired[i] = inside ? 1u : 0u;
        }
        benchmark::DoNotOptimize(fired.data());
    }
    state.SetItemsProcessed(state.iterations() * Triggers);
}
BENCHMARK(BM_BoxTriggerMaths);

}  // namespace
}  // namespace Quillmoor
