// The player's cost in a level frame: the demo level's tile map, its walkers and the player
// (transform, body, sphere, jumpable, combatant, player component with a camera pivot to pull),
// one world update with its physics step a frame, against the same frame with the player
// component taken out (its entity stays, its body steered by hand at the intro run's velocity,
// so that both frames step the same motion).
// And 1,000 homing orbs (the orb system's update in a world frame, their transforms included)
// against a plain struct-of-arrays loop that homes the same positions at the same speeds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/combat/CombatSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/framework/TileMap.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/physics/PhysicsWorld.h"
#include "game/player/LaylaSystem.h"
#include "game/player/OrbSystem.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr float Dt = 1.0f / 60.0f;
constexpr int Walkers = 8;

Record at(const Vector3& p) { return Record(Talvek::ComponentTypeId::Transform).Set("Position", p); }

std::vector<Record> walker(const Vector3& p) {
    return {at(p),
            Record(KinematicBodySystem::Id).Set<uint8_t>("CollisionLayerEnvironment", 1).Set<uint8_t>("CollisionLayer0", 1)
                .Set<uint8_t>("UseHeightMap", 1),
            Record(ColliderSphereSystem::Id).Set("Radius", 0.4f),
            Record(JumpableEntitySystem::Id).Set("JumpTriggerDuration", 0.1f).Set("JumpForce", 0.1f)};
}

// Builds root entities in a world from component records, keeping their concepts alive.
class Entities {
public:
    explicit Entities(Talvek::World& world) : world_(world) {}
    EntityHandle operator()(const std::string& name, const std::vector<Record>& components) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf(name, components)));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }

private:
    Talvek::World& world_;
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

void levelFrame(benchmark::State& state, bool playerActive) {
    Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                             Quillmoor::ComponentTypeNameTable);
    static const bool located = Talvek::DataLocation::Init() && Talvek::DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR);
    if (!located || !TileMap::Instance().Load("Maps/healthy-level-1_v02.map")) {
        state.SkipWithError("the demo level's baked tile map did not load");
        return;
    }
    Talvek::Game::Instance().FrameTime(Dt);
    {
        Talvek::World world(Talvek::GameFactory::WORLD_PHASES, 256);
        Entities make(world);
        const EntityHandle pivot = make("CameraPivot", {at({2.5f, 0, 4.5f})});
        for (int i = 0; i < Walkers; ++i) {
            make("Walker", walker({5.5f + 0.3f * i, 0, 2.0f + i}));
        }
        std::vector<Record> player = walker({2.5f, 0, 4.5f});
        player.push_back(Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString("PLAYER")).Set("Health", 100.0f));
        player.push_back(Record(LaylaSystem::Id).Set("CameraEntity", pivot.Handle()).Set("InitialRunDuration", 1e9f)
                             .Set("InitialVelocity", Vector3(0.1f, 0, 0)));
        const EntityHandle layla = make("Player", player);
        KinematicBodyHandle body = layla.Get<KinematicBodyHandle>();
        if (!playerActive) {
            LaylaHandle handle = layla.Get<LaylaHandle>();
            handle.System()->DestroyComponent(handle.Component());
        }
        PhysicsWorld& physics = PhysicsWorld::Instance();
        physics.Build();
        for (auto _ : state) {
            if (!playerActive) {
                body.Velocity(Vector3(1.0f, 0, 0));
            }
            world.Update(Dt);
            physics.Step(Dt);
            physics.commitPending_();
            physics.flushRemovals_();
        }
        // Where the Player ended: both frames should have stepped her to the same place.
        Talvek::TransformHandle t = layla.Get<Talvek::TransformHandle>();
        state.counters["x"] = t.WorldPosition().x;
        state.counters["z"] = t.WorldPosition().z;
        state.counters["yaw"] = t.Rotation().y;
        world.Deinit();
    }
    PhysicsWorld::Instance().Clear();
    TileMap::Instance().Unload();
}

void BM_LevelFrameWithPlayer(benchmark::State& state) { levelFrame(state, true); }
void BM_LevelFrameWithPlayerInactive(benchmark::State& state) { levelFrame(state, false); }
BENCHMARK(BM_LevelFrameWithPlayer);
BENCHMARK(BM_LevelFrameWithPlayerInactive);

constexpr int Orbs = 1000;
// Far enough that no orb arrives while the benchmark runs (at most 6 units a second).
constexpr float OrbDistance = 5000.0f;

Vector3 orbStart(int i) {
    const float a = 0.0063f * static_cast<float>(i), b = 0.37f * static_cast<float>(i);
    return Vector3(std::cos(a) * std::cos(b), std::sin(b) * 0.2f, std::sin(a) * std::cos(b)) * OrbDistance;
}

// The world frame of the orbs (systemOnly false: every system of the world, the transforms'
// matrices included) or the orb system's update alone.
void homingOrbs(benchmark::State& state, bool systemOnly) {
    Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                             Quillmoor::ComponentTypeNameTable);
    Talvek::Game::Instance().FrameTime(Dt);
    Talvek::World world(Talvek::GameFactory::WORLD_PHASES, 256);
    Entities make(world);
    make("Player", {at({0, 0, 0})});
    for (int i = 0; i < Orbs; ++i) {
        make("Orb", {at(orbStart(i)), Record(OrbSystem::Id).Set("PopOutDuration", -1.0f)});
    }
    auto* orbs = static_cast<OrbSystem*>(world.SystemByType(OrbSystem::Id));
    world.Update(Dt);   // the first world matrices (the system-only loop then reads them as they stand)
    for (auto _ : state) {
        if (systemOnly) {
            orbs->Update(Dt);
        } else {
            world.Update(Dt);
        }
    }
    int flying = 0;
    for (auto it = orbs->ActiveComponentIterator(); it.Valid(); ++it) {
        flying += orbs->State(*it) == OrbSystem::Flying ? 1 : 0;
    }
    state.counters["flying"] = static_cast<double>(flying);
    world.Deinit();
}

void BM_HomingOrbsPlainLoop(benchmark::State& state) {
    std::vector<float> x(Orbs), y(Orbs), z(Orbs), speed(Orbs);
    for (int i = 0; i < Orbs; ++i) {
        const Vector3 p = orbStart(i);
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
        speed[i] = 1.0f + 2.0f * static_cast<float>(i % 97) / 96.0f;
    }
    const Vector3 player(0, 0, 0);
    for (auto _ : state) {
        for (int i = 0; i < Orbs; ++i) {
            const float tx = player.x - x[i], ty = player.y - y[i], tz = player.z - z[i];
            const float length2 = tx * tx + ty * ty + tz * tz;
            if (length2 <= 1e-12f) {
                continue;
            }
            const float s = speed[i] * 2.0f * Dt / std::sqrt(length2);
            x[i] += tx * s;
            y[i] += ty * s;
            z[i] += tz * s;
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
}
void BM_HomingOrbs(benchmark::State& state) { homingOrbs(state, false); }
void BM_HomingOrbsSystemUpdate(benchmark::State& state) { homingOrbs(state, true); }
BENCHMARK(BM_HomingOrbs);
BENCHMARK(BM_HomingOrbsSystemUpdate);
BENCHMARK(BM_HomingOrbsPlainLoop);

}  // namespace
}  // namespace Quillmoor
