// The save game's write (the whole record to a temporary file renamed over the save) against a
// plain overwrite of the same 1,024 bytes; the developer controller's update over 100
// components with no key down against 100 keyboard queries.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/os/Keyboard.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/app/GameDataSystem.h"
#include "game/app/MasterControllerSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "tests/game/physics/ComponentRecord.h"

namespace Quillmoor {
namespace {

constexpr unsigned CONTROLLERS = 100;

// A world of the game's systems under a temporary $HOME, with one "GameData" entity.
class SaveWorld {
public:
    SaveWorld() {
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        home_ = std::filesystem::temp_directory_path() / ("quillmoor-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
    }
    ~SaveWorld() {
        world_.Deinit();
        std::filesystem::remove_all(home_);
    }
    Talvek::EntityHandle make(const Testing::Record& component) {
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf("Thing", {component})));
        Talvek::EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        return out;
    }

    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, 256};
    std::filesystem::path home_;
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;
};

void BM_SaveGameReplacingTheFile(benchmark::State& state) {
    SaveWorld save;
    save.make(Testing::Record(GameDataSystem::Id));
    auto* system = static_cast<GameDataSystem*>(save.world_.SystemByType(GameDataSystem::Id));
    for (auto _ : state) {
        if (!system->SaveGame("Data/Worlds/healthy-level-1_v02.wld.bin")) {
            state.SkipWithError("the save could not be written");
            break;
        }
    }
}
BENCHMARK(BM_SaveGameReplacingTheFile);

void BM_PlainOverwriteOf1024Bytes(benchmark::State& state) {
    SaveWorld save;
    const std::string path = GameDataSystem::SavePath();
    const SaveRecord::Bytes bytes = SaveRecord().Write();
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            state.SkipWithError("the file could not be opened");
            break;
        }
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
}
BENCHMARK(BM_PlainOverwriteOf1024Bytes);

void BM_ControllerUpdateNoKeyDown(benchmark::State& state) {
    SaveWorld save;
    for (unsigned i = 0; i < CONTROLLERS; ++i) {
        save.make(Testing::Record(MasterControllerSystem::Id).SetStrings("LandSpawns", {"Marker", "Beacon"}));
    }
    auto* system = static_cast<MasterControllerSystem*>(save.world_.SystemByType(MasterControllerSystem::Id));
    for (auto _ : state) {
        system->UpdateController(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * CONTROLLERS);
}
BENCHMARK(BM_ControllerUpdateNoKeyDown);

void BM_HundredKeyboardQueries(benchmark::State& state) {
    for (auto _ : state) {
        unsigned held = 0;
        for (unsigned i = 0; i < CONTROLLERS; ++i) {
            held += Talvek::KeyboardBase::IsPressed('B') ? 1u : 0u;
        }
        benchmark::DoNotOptimize(held);
    }
    state.SetItemsProcessed(state.iterations() * CONTROLLERS);
}
BENCHMARK(BM_HundredKeyboardQueries);

}  // namespace
}  // namespace Quillmoor
