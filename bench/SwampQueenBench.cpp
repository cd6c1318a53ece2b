// The swamp queen at arena scale. A frame (world update, handshake) of her arena while she
// rains rocks with a dozen toxic moths out, against the same arena while she idles; and her
// egg-target choice over 64 locations against a plain partial sort of those distances. The
// rain alone (no moths) shows what the queen and her rocks add to the frame; the orbs the rocks
// leave fly to the Player and are collected, as in the game.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/combat/CombatSystem.h"
#include "game/enemies/RockRainSystem.h"
#include "game/enemies/SwampQueenSystem.h"
#include "game/enemies/ToxicMothSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/framework/TileMap.h"
#include "game/movement/FlockingSystem.h"
#include "game/physics/PhysicsWorld.h"
#include "game/player/LaylaSystem.h"
#include "game/player/OrbSystem.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;
using Testing::Record;

constexpr float Dt = 1.0f / 60.0f;
constexpr int Moths = 12;

Record at(const Vector3& p) { return Record(Talvek::ComponentTypeId::Transform).Set("Position", p); }
Record combat(const char* side, float health) {
    return Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString(side)).Set("Health", health);
}

// The arena: a 20 x 20 map at height 1, the Player, the queen with her children, six
// locations, the summons' concepts baked into a scratch folder and a frame handshake.
class SwampArena {
public:
    explicit SwampArena(bool raining, int moths = Moths) {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        previous_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("quillmoor-swamp-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        const std::vector<std::pair<std::string, std::vector<Record>>> concepts{
            {"RockRain", {at({0, 0, 0}), Record(RockRainSystem::Id)}},
            {"ToxicMoth", {at({0, 0, 0})}},
            {"ManaOrb", {at({0, 0, 0}), Record(OrbSystem::Id).Set("DetectRange", 100.0f).Set("CollectRange", 0.4f).Set("Speed", 20.0f)}}};
        std::string index = "Index:\n  Entities:\n";
        for (const auto& [name, records] : concepts) {
            index += "    - Type: " + name + "\n      File: " + name + "\n";
            std::ofstream(name + ".bin", std::ios::binary) << Testing::ConceptOf(name, records).FileBytes();
        }
        std::ofstream("edb.yml", std::ios::binary) << index;
        ok_ = Talvek::DataLocation::Init() && builder_.Init(Talvek::DataLocation("edb.yml"));
        factory_.RegisterThreadingSystems(&sync_, nullptr);
        world_.Factory(&factory_);
        ok_ = ok_ && world_.InitThread();
        world_.Builder(&builder_);
        ok_ = ok_ && TileMap::Instance().Create(20, 20, 2);
        if (ok_) {
            const TileMapView* view = TileMap::Instance().View();
            for (uint32_t cell = 0; cell < 400; ++cell) {
                view->cellGround[2 * cell + 1] = 130;
            }
        }

        make("Player", {at({10, 1, 4}), combat("PLAYER", 1e9f), Record(LaylaSystem::Id)});
        make("Nest", {at({2, 3, 18})});
        Talvek::Test::ConceptDesc locations{"LeaperEggLocations", "LeaperEggLocations", {}, {}};
        add(locations, at({0, 0, 0}));
        for (const Vector3& p : {Vector3(4, 1, 4), Vector3(16, 1, 4), Vector3(4, 1, 16), Vector3(16, 1, 16),
                                 Vector3(10, 1, 3), Vector3(10, 1, 17)}) {
            Talvek::Test::ConceptDesc child{"EggLocation", "EggLocation", {}, {}};
            add(child, at(p));
            locations.children.push_back(child);
        }
        makeDesc(locations);
        make("WaterControl", {at({10, -0.5f, 10})});
        Talvek::Test::ConceptDesc queen{"SwampQueen", "SwampQueen", {}, {}};
        add(queen, at({10, 0, 10}));
        add(queen, combat("ENEMY", 100.0f));
        add(queen, Record(SwampQueenSystem::Id)
                       .SetArray("Phase_Idle", std::vector<float>{1e9f})
                       .SetArray("Phase_SubIdle", std::vector<float>{1.0f})
                       .SetArray("Phase_AttackCount", std::vector<unsigned>{1})
                       .SetArray("Phase_Time", std::vector<float>{1e9f})
                       .SetArray("Phase_HP", std::vector<float>{30.0f}));
        for (int c = 0; c < 7; ++c) {
            Talvek::Test::ConceptDesc child{"QueenPart", "QueenPart", {}, {}};
            add(child, at({0, 0, 0}));
            queen.children.push_back(child);
        }
        queen_ = makeDesc(queen);
        handle_ = queen_.Get<SwampQueenHandle>();
        if (raining) {
            for (int m = 0; m < moths; ++m) {
                make("ToxicMoth", {at({3.0f + 0.5f * float(m), 3, 15}), combat("ENEMY", 5.0f), Record(ToxicMothSystem::Id),
                                   Record(FlockingSystem::Id).Set("GoalName", Talvek::FixedString("Nest"))});
            }
        }
        handle_.Machine().ChangeState(raining ? SwampQueenState::RockRain : SwampQueenState::Idle);
        raining_ = raining;
        Frame();
    }
    ~SwampArena() {
        world_.Deinit();
        PhysicsWorld::Instance().Clear();
        TileMap::Instance().Unload();
        builder_.Deinit();
        Talvek::DataLocation::Deinit();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    SwampArena(const SwampArena&) = delete;
    SwampArena& operator=(const SwampArena&) = delete;

    bool Ok() const { return ok_ && handle_.Exists(); }
    void Frame() {
        if (raining_ && handle_.StateTimer() > 6.5f) {
            handle_.StateTimer(2.5f);   // the rain goes on for ever
        }
        world_.Update(Dt);
        sync_.Synchronize();
    }

private:
    static void add(Talvek::Test::ConceptDesc& desc, const Record& record) {
        desc.components.push_back({record.Type(), record.Bytes()});
    }
    EntityHandle makeDesc(const Talvek::Test::ConceptDesc& desc) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }
    EntityHandle make(const std::string& name, const std::vector<Record>& records) {
        Talvek::Test::ConceptDesc desc{name, name, {}, {}};
        for (const Record& r : records) {
            add(desc, r);
        }
        return makeDesc(desc);
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
    Talvek::SyncPoint sync_;
    Talvek::GameFactory factory_;
    Talvek::ConceptBuilder builder_;
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, 256};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
    EntityHandle queen_;
    SwampQueenHandle handle_;
    bool raining_ = false;
    bool ok_ = false;
};

void runArena(benchmark::State& state, bool raining, int moths = Moths) {
    SwampArena arena(raining, moths);
    if (!arena.Ok()) {
        state.SkipWithError("the arena did not build");
        return;
    }
    for (int warm = 0; warm < 180; ++warm) {
        arena.Frame();
    }
    for (auto _ : state) {
        arena.Frame();
    }
}

void BM_SwampArenaRockRainWithMoths(benchmark::State& state) { runArena(state, true); }
BENCHMARK(BM_SwampArenaRockRainWithMoths)->Unit(benchmark::kMicrosecond);

void BM_SwampArenaRainOnly(benchmark::State& state) { runArena(state, true, 0); }
BENCHMARK(BM_SwampArenaRainOnly)->Unit(benchmark::kMicrosecond);

void BM_SwampArenaQueenIdle(benchmark::State& state) { runArena(state, false); }
BENCHMARK(BM_SwampArenaQueenIdle)->Unit(benchmark::kMicrosecond);

// 64 egg locations on an 8 x 8 grid and a player among them.
struct EggField {
    EggField() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        for (int k = 0; k < 64; ++k) {
            Talvek::Test::ConceptDesc desc{"EggLocation", "EggLocation", {}, {}};
            const Record r = at({float(k % 8) * 2.5f + 0.3f * float(k % 3), 1, float(k / 8) * 2.5f});
            desc.components.push_back({r.Type(), r.Bytes()});
            blocks.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc));
            EntityHandle out;
            world.CreateEntityImmediate(out, blocks.back()->Root(), EntityHandle::None);
            Talvek::TransformHandle t = out.Get<Talvek::TransformHandle>();
            locations.push_back(t);
        }
        world.Update(0.0f);
        for (const auto& t : locations) {
            points.push_back(t.WorldPosition());
        }
    }
    ~EggField() { world.Deinit(); }
    Talvek::World world{Talvek::GameFactory::WORLD_PHASES, 256};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks;
    std::vector<Talvek::TransformHandle> locations;
    std::vector<Vector3> points;
};

const Vector3 PLAYER(9.1f, 1.0f, 8.2f);

void BM_EggTargetsOf64(benchmark::State& state) {
    EggField field;
    std::vector<int32_t> targets;
    for (auto _ : state) {
        SwampQueenSystem::ChooseEggTargets(field.locations, PLAYER, 3, targets);
        benchmark::DoNotOptimize(targets.data());
    }
}
BENCHMARK(BM_EggTargetsOf64);

void BM_PartialSortOf64Distances(benchmark::State& state) {
    EggField field;
    std::vector<std::pair<float, int32_t>> distances;
    distances.reserve(64);
    for (auto _ : state) {
        distances.clear();
        for (std::size_t k = 0; k < field.points.size(); ++k) {
            distances.emplace_back((field.points[k] - PLAYER).LengthSquared(), static_cast<int32_t>(k));
        }
        std::partial_sort(distances.begin(), distances.begin() + 3, distances.end());
        benchmark::DoNotOptimize(distances.data());
    }
}
BENCHMARK(BM_PartialSortOf64Distances);

}  // namespace
}  // namespace Quillmoor
