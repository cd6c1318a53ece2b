// The level's puzzle objects at level scale. One update of 100 pressure plates with 20
// interactors about (none on a plate, so every plate tests every interactor) against plain
// loops of the same box tests (each interactor's box taken per plate, and once); and the firing of an 8-target trigger list against resolving
// and signalling the same 8 targets by hand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/level/PressurePlateInteractorSystem.h"
#include "game/level/PressurePlateTriggerSystem.h"
#include "game/triggers/TimeTriggerSystem.h"
#include "game/triggers/TriggerListSystem.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

// One 60 Hz frame, passed to the plate update.
constexpr float Dt = 1.0f / 60.0f;
constexpr int Plates = 100;
constexpr int Interactors = 20;
constexpr int Targets = 8;

// Holds a world together with the concept blocks its entities were made from. Unlike a set of
// anonymous movers, these entities are given names, because the trigger benchmarks find their
// targets by name.
class PuzzleWorld {
public:
    // Must come before the first Make, whose records refer to the game's component types.
    PuzzleWorld() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
    }
    // The explicit Deinit runs while blocks_ still exists; left to member destruction, the blocks
    // would be freed before world_.
    ~PuzzleWorld() { world_.Deinit(); }
    PuzzleWorld(const PuzzleWorld&) = delete;
    PuzzleWorld& operator=(const PuzzleWorld&) = delete;

    // Stores the block before creating the entity from its root, so the block lives as long as
    // this object. The handle is returned for callers that need a component of the new entity.
    EntityHandle Make(const std::string& name, const std::vector<Record>& components) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf(name, components)));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }
    Talvek::World& World() { return world_; }
    static Record At(const Vector3& p) { return Record(Talvek::ComponentTypeId::Transform).Set("Position", p); }

private:
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, 256};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

// Ten plates to a row, 2 units apart: plate 37 sits at (14, 0, 6).
Vector3 plateAt(int i) { return {2.0f * static_cast<float>(i % 10), 0.0f, 2.0f * static_cast<float>(i / 10)}; }
// Between the plates, never on one.
Vector3 interactorAt(int k) { return {1.0f + 2.0f * static_cast<float>(k % 10), 0.5f, 1.0f + 2.0f * static_cast<float>(k / 10)}; }
// Full extents, halved where the boxes are built. A plate reaches 0.45 from its centre and an
// interactor 0.4, while their centres are at least 1 apart in x and z, which leaves a gap of 0.15.
// Larger sizes could make them touch and end the searches early.
const Vector3 plateSize(0.9f, 0.1f, 0.9f);
const Vector3 interactorSize(0.8f, 0.8f, 0.8f);

void BM_PressurePlates(benchmark::State& state) {
    PuzzleWorld puzzles;
    for (int i = 0; i < Plates; ++i) {
        // The trigger list is left without targets; the benchmark is about the box tests, not the
        // signalling.
        puzzles.Make("Plate", {PuzzleWorld::At(plateAt(i)), Record(PressurePlateTriggerSystem::Id).Set("Size", plateSize),
                               Record(TriggerListSystem::Id)});
    }
    for (int k = 0; k < Interactors; ++k) {
        puzzles.Make("Crate", {PuzzleWorld::At(interactorAt(k)),
                               Record(PressurePlateInteractorSystem::Id).Set("Size", interactorSize)});
    }
    puzzles.World().Update(0.0f);   // the world matrices
    auto& plates = *static_cast<PressurePlateTriggerSystem*>(puzzles.World().SystemByType(PressurePlateTriggerSystem::Id));
    for (auto _ : state) {
        // Only the plate system is updated, so the boxes stay where the one world update put them
        // and each iteration does the same work.
        plates.Update(Dt);
    }
    // 100 x 20 = 2,000 box tests per update. The figure holds only while no plate is pressed,
    // since a hit would cut a search short in the loops below.
    state.SetItemsProcessed(state.iterations() * Plates * Interactors);
}
BENCHMARK(BM_PressurePlates);

// The costly form: the interactor boxes are rebuilt for each plate, so one update moves 100 plate
// boxes and 2,000 interactor boxes.
void BM_PlateBoxLoop(benchmark::State& state) {
    std::vector<Talvek::Matrix> plateWorld, interactorWorld;
    for (int i = 0; i < Plates; ++i) {
        plateWorld.push_back(Talvek::Matrix::Translation(plateAt(i)));
    }
    for (int k = 0; k < Interactors; ++k) {
        interactorWorld.push_back(Talvek::Matrix::Translation(interactorAt(k)));
    }
    std::vector<uint32_t> pressed(Plates, 0);
    for (auto _ : state) {
        for (int i = 0; i < Plates; ++i) {
            // Built around the origin from the half extents, then moved in place by the plate's
            // matrix. It has to start afresh each time, or the moves would add up.
            Talvek::AABB plate(plateSize * -0.5f, plateSize * 0.5f);
            plate.TransformRigid(plateWorld[i]);
            pressed[i] = 0;
            for (int k = 0; k < Interactors; ++k) {
                Talvek::AABB box(interactorSize * -0.5f, interactorSize * 0.5f);
                box.TransformRigid(interactorWorld[k]);
                // One interactor is enough to press a plate. With this layout the branch is not
                // taken, so all 20 tests run.
                if (plate.Intersect(box)) {
                    pressed[i] = 1;
                    break;
                }
            }
        }
        // Keeps the results, which nothing else reads, from being optimised away with the tests.
        benchmark::DoNotOptimize(pressed.data());
    }
    state.SetItemsProcessed(state.iterations() * Plates * Interactors);
}
BENCHMARK(BM_PlateBoxLoop);

// The same box tests with each box taken once per update, as the plate system does.
void BM_PlateBoxLoopBoxesOnce(benchmark::State& state) {
    std::vector<Talvek::Matrix> plateWorld, interactorWorld;
    for (int i = 0; i < Plates; ++i) {
        plateWorld.push_back(Talvek::Matrix::Translation(plateAt(i)));
    }
    for (int k = 0; k < Interactors; ++k) {
        interactorWorld.push_back(Talvek::Matrix::Translation(interactorAt(k)));
    }
    std::vector<uint32_t> pressed(Plates, 0);
    std::vector<Talvek::AABB> boxes(Interactors);
    for (auto _ : state) {
        // Moves the 20 interactor boxes before any plate is tested, so an update moves 120 boxes
        // instead of 2,100. The number of intersection tests is unchanged.
        for (int k = 0; k < Interactors; ++k) {
            // Resets the slot to the local box first, because it still holds the moved box from
            // the previous update.
            boxes[k] = Talvek::AABB(interactorSize * -0.5f, interactorSize * 0.5f);
            boxes[k].TransformRigid(interactorWorld[k]);
        }
        for (int i = 0; i < Plates; ++i) {
            Talvek::AABB plate(plateSize * -0.5f, plateSize * 0.5f);
            plate.TransformRigid(plateWorld[i]);
            pressed[i] = 0;
            for (int k = 0; k < Interactors; ++k) {
                if (plate.Intersect(boxes[k])) {
                    pressed[i] = 1;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(pressed.data());
    }
    state.SetItemsProcessed(state.iterations() * Plates * Interactors);
}
BENCHMARK(BM_PlateBoxLoopBoxesOnce);

// Eight timers that the signal only sets running, and the list naming them.
std::vector<std::string> targetNames() {
    // Gives Timer0 to Timer7. The entities and the lists that refer to them both take their names
    // from here, so they cannot drift apart.
    std::vector<std::string> names;
    for (int t = 0; t < Targets; ++t) {
        names.push_back("Timer" + std::to_string(t));
    }
    return names;
}
void makeTargets(PuzzleWorld& puzzles) {
    for (const std::string& name : targetNames()) {
        // Not started by itself and given a very long time, so the timer stays idle until
        // signalled. The two signal benchmarks never update the world, so no time passes for it
        // either.
        puzzles.Make(name, {Record(TimeTriggerSystem::Id).Set<uint32_t>("StartAutomatically", 0).Set("Time", 1e9f)});
    }
}

void BM_TriggerListEightTargets(benchmark::State& state) {
    PuzzleWorld puzzles;
    makeTargets(puzzles);
    // Two parallel lists: entry t of the names goes with entry t of the components, so both must
    // have Targets entries. All eight name the same component type.
    const EntityHandle sender = puzzles.Make(
        "Sender", {Record(TriggerListSystem::Id).SetStrings("Targets_Name", targetNames())
                       .SetStrings("Targets_Component", std::vector<std::string>(Targets, "TimeTrigger"))});
    // Fetched once outside the loop, which leaves only the firing itself in the timing.
    TriggerListHandle list = sender.Get<TriggerListHandle>();
    for (auto _ : state) {
        list.Trigger();
    }
    state.SetItemsProcessed(state.iterations() * Targets);
}
BENCHMARK(BM_TriggerListEightTargets);

// Repeats the whole lookup for each target on each iteration and keeps nothing between rounds:
// name to entity, type name to id, id to system, then the entity's component.
void BM_SignalEightByHand(benchmark::State& state) {
    PuzzleWorld puzzles;
    makeTargets(puzzles);
    // Built before the loop, so making the strings is not timed.
    const std::vector<std::string> names = targetNames();
    Talvek::World& world = puzzles.World();
    for (auto _ : state) {
        for (const std::string& name : names) {
            EntityHandle target;
            world.EntityByName(target, name);
            // Looked up per target although the name is the same for all eight, as a list whose
            // entries each name their own component would need.
            const unsigned type = Talvek::GameFactory::SystemId("TimeTrigger");
            Talvek::EntitySystem* receiver = world.SystemByType(type);
            unsigned* component = target.ComponentHandle(type);
            // A target is signalled only if its system exists and the entity has the component;
            // otherwise it is skipped and the loop goes on.
            if (receiver != nullptr && component != nullptr) {
                receiver->TriggerComponent(component);
            }
        }
    }
    // Eight signals per iteration, counted as in the trigger list run so the two rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * Targets);
}
BENCHMARK(BM_SignalEightByHand);

}  // namespace
}  // namespace Quillmoor
