// The level's movers at level scale. One update of 500 oscillators and 500 translation
// drivers against a plain loop writing the same eased positions into an array; and a frame
// of 50 moving platforms with their side walls (the platform update, then the step, commit
// and flush) against the same 50 floor bodies moved by velocity and stepped.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/level/MovingPlatformSystem.h"
#include "game/level/OscillatorSystem.h"
#include "game/level/TranslationDriverSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsWorld.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Interpolation;
using Talvek::Vector3;
using Testing::Record;

// The step handed to the mover updates and to the physics alike, so one iteration stands for one
// frame at 60 Hz.
constexpr float Dt = 1.0f / 60.0f;
constexpr int Movers = 500;   // of each kind
constexpr int Platforms = 50;

// A world of entities made in code, emptied with the physics world.
class MoverWorld {
public:
    // world_ already exists when this body runs, but the game's component types must be registered
    // before Make creates entities that use them.
    MoverWorld() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
    }
    ~MoverWorld() {
        // Done by hand while blocks_ is still alive: members go in reverse order, so blocks_ would
        // otherwise be freed before the world made from it. The physics world is a singleton that
        // outlives this object, and clearing it keeps one run's bodies out of the next.
        world_.Deinit();
        PhysicsWorld::Instance().Clear();
    }
    MoverWorld(const MoverWorld&) = delete;
    MoverWorld& operator=(const MoverWorld&) = delete;

    // Builds a concept block from the records, stores it, then creates the entity from its root.
    // The handle is dropped, since the benchmarks reach the movers through their systems.
    void Make(const std::vector<Record>& components) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf("Mover", components)));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
    }
    template <class System>
    System& Get() {
        // The cast is unchecked. It holds because the same System::Id picks the system and names
        // its type, and the system must be registered in this world.
        return *static_cast<System*>(world_.SystemByType(System::Id));
    }
    static Record At(const Vector3& p) { return Record(Talvek::ComponentTypeId::Transform).Set("Position", p); }

private:
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, 256};
    // Owned through pointers, so a block stays at its address while the vector grows.
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

// Mover i's two ends and its period.
Vector3 startOf(int i) { return {0.01f * static_cast<float>(i), 1.0f, 2.0f}; }
// Same x as the start, 2 higher and 0.5 further in z: mover 100 goes from (1, 1, 2) to (1, 3,
// 2.5).
Vector3 endOf(int i) { return {0.01f * static_cast<float>(i), 3.0f, 2.5f}; }
// Runs from 1 s for mover 0 to 2.497 s for mover 499, which spreads the turns over many frames
// instead of having all movers turn at once.
float periodOf(int i) { return 1.0f + 0.003f * static_cast<float>(i); }

void BM_OscillatorsAndDrivers(benchmark::State& state) {
    MoverWorld movers;
    for (int i = 0; i < Movers; ++i) {
        movers.Make({MoverWorld::At(startOf(i)),
                     Record(OscillatorSystem::Id).Set("Start", startOf(i)).Set("End", endOf(i)).Set("Period", periodOf(i))});
        // Drivers that never reach their goal, so that every frame runs the curve.
        movers.Make({MoverWorld::At(startOf(i)),
                     Record(TranslationDriverSystem::Id).Set<uint32_t>("Enable", 1).Set("GoalPosition", endOf(i))
                         .Set("EndTime", 1e9f).Set<uint32_t>("InterType", static_cast<uint32_t>(i % 8))});
    }
    // Both systems are looked up before the loop, so only their updates are timed; the world's own
    // Update is not called.
    auto& oscillators = movers.Get<OscillatorSystem>();
    auto& drivers = movers.Get<TranslationDriverSystem>();
    for (auto _ : state) {
        oscillators.Update(Dt);
        drivers.Update(Dt);
    }
    // 1,000 items per iteration, the same count as the plain loop, so the two items-per-second
    // figures compare directly.
    state.SetItemsProcessed(state.iterations() * 2 * Movers);
}
BENCHMARK(BM_OscillatorsAndDrivers);

void BM_EasedPositionsLoop(benchmark::State& state) {
    // The first 500 positions belong to the oscillators, the next 500 to the drivers.
    std::vector<Vector3> from(Movers), to(Movers), driverStart(Movers), positions(2 * Movers);
    std::vector<float> period(Movers), elapsed(Movers, 0.0f), driven(Movers, 0.0f);
    for (int i = 0; i < Movers; ++i) {
        from[i] = driverStart[i] = startOf(i);
        to[i] = endOf(i);
        period[i] = periodOf(i);
    }
    for (auto _ : state) {
        for (int i = 0; i < Movers; ++i) {
            elapsed[i] += Dt;
            float t = elapsed[i] / period[i];
            // The last step of a swing usually overshoots. With a period of 2.497 s, 149 steps
            // give t of about 0.995 and 150 give about 1.001, which is cut to 1 so the mover lands
            // on its end.
            t = t > 1.0f ? 1.0f : t;
            positions[i] = from[i] + (to[i] - from[i]) * Interpolation::EaseSquareInOut(t);
            // The end position is already written, so the swap only affects the next frame, which
            // starts back from that end. The time past the period is dropped, not carried over.
            if (t >= 1.0f) {
                std::swap(from[i], to[i]);
                elapsed[i] = 0.0f;
            }
        }
        for (int i = 0; i < Movers; ++i) {
            // Stays close to 0: after 60,000 frames about 1,000 s have passed and t is about
            // 0.000001. No clamp or arrival test is therefore needed here.
            const float t = driven[i] / 1e9f;
            // The same i % 8 that sets InterType on the real drivers, so both sides run the same
            // mix of curves.
            positions[Movers + i] = driverStart[i] + (endOf(i) - driverStart[i]) * TranslationDriverSystem::Curve(
                                                                                     static_cast<uint32_t>(i % 8), t);
            driven[i] += Dt;
        }
        // Makes the array count as used. Nothing else reads the positions, so the compiler could
        // otherwise drop the work being timed.
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * Movers);
}
BENCHMARK(BM_EasedPositionsLoop);

// Platform i: a 2 x 2 floor on its own spot, shuttling 6 units along x in 3 s.
Vector3 platformAt(int i) { return {4.0f * static_cast<float>(i % 10), 0.0f, 4.0f * static_cast<float>(i / 10)}; }
// Three corners relative to the platform; the fourth would be (1, 0, 1). In this order (V1 - V0) x
// (V2 - V0) is (0, 4, 0), pointing up; swapping V1 and V2 would turn it down.
const Vector3 floorV0(-1, 0, -1), floorV1(-1, 0, 1), floorV2(1, 0, -1);

// Shared by the platform runs and the velocity baseline, so both pay for the same three physics
// calls in the same order.
void stepPhysics() {
    PhysicsWorld& physics = PhysicsWorld::Instance();
    physics.Step(Dt);
    physics.commitPending_();
    physics.flushRemovals_();
}

// Body of both platform benchmarks. The flag adds one component record and changes nothing else,
// so the difference between the two results is the price of the sides.
void platformsFrame(benchmark::State& state, bool sides) {
    MoverWorld movers;
    for (int i = 0; i < Platforms; ++i) {
        std::vector<Record> records = {
            MoverWorld::At(platformAt(i)), Record(ComponentTypeId::KinematicBody).Set<uint8_t>("MovingStaticBody", 1),
            Record(ComponentTypeId::ColliderPlane).Set("V0", floorV0).Set("V1", floorV1).Set("V2", floorV2)};
        if (sides) {
            records.push_back(Record(ComponentTypeId::PlatformSides));
        }
        // EndPos is a position, not an offset, so the start is added in: platform 12 goes from (8,
        // 0, 4) to (14, 0, 4). Six units in 3 s is 2 units per second, the speed the velocity
        // baseline uses.
        records.push_back(Record(MovingPlatformSystem::Id).Set("Duration", 3.0f).Set("Interval", 0.5f)
                         .Set("EndPos", platformAt(i) + Vector3(6, 0, 0)));
        movers.Make(records);
    }
    stepPhysics();   // the bodies join the physics world
    auto& platforms = movers.Get<MovingPlatformSystem>();
    for (auto _ : state) {
        // The platforms go first, so the physics step that follows works on this frame's update.
        platforms.Update(Dt);
        stepPhysics();
    }
    state.SetItemsProcessed(state.iterations() * Platforms);
}

void BM_PlatformsWithSides(benchmark::State& state) { platformsFrame(state, true); }
BENCHMARK(BM_PlatformsWithSides);

// The same platforms without their side walls: what the four extra planes cost.
void BM_PlatformsWithoutSides(benchmark::State& state) { platformsFrame(state, false); }
BENCHMARK(BM_PlatformsWithoutSides);

// The floors are added straight to the physics world with no entities behind them, which leaves
// out the cost of the platform system.
void BM_FloorBodiesByVelocity(benchmark::State& state) {
    MoverWorld movers;   // empties the physics world afterwards
    PhysicsWorld& physics = PhysicsWorld::Instance();
    std::vector<KinematicBody*> bodies;
    for (int i = 0; i < Platforms; ++i) {
        KinematicBody* body = physics.AddKinematicBody(platformAt(i), 0.0f, 0.0f, 0.0f);
        // Matches the MovingStaticBody value set on the platforms' body records; the OR keeps the
        // flags the body already has.
        body->flags_ |= PhysicsBody::MovingStaticBody;
        (void)physics.AddPlane(body, floorV0, floorV1, floorV2, Talvek::Matrix::Identity);
        // Borrowed pointers: the physics world owns the bodies, and it is cleared only when movers
        // is destroyed at the end of the function.
        bodies.push_back(body);
    }
    // One untimed step first, as in the platform runs, so the loop starts from the same state of
    // the physics world.
    stepPhysics();
    for (auto _ : state) {
        for (KinematicBody* body : bodies) {
            body->velocity_ = Vector3(2, 0, 0);
        }
        stepPhysics();
    }
    state.SetItemsProcessed(state.iterations() * Platforms);
}
BENCHMARK(BM_FloorBodiesByVelocity);

}  // namespace
}  // namespace Quillmoor
