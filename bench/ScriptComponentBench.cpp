// The script component's costs: awaking a component (its machine, the math library and every
// native bound) against opening a bare machine, and a run of "main" whose loop calls a native
// 1,000 times against the same loop calling a script function.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "script/squirrel.h"
#include "tests/engine/world/ConceptFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;

std::string compiled(const char* source) {
    HSQUIRRELVM vm = sq_open(64);
    std::string bytes;
    if (SQ_SUCCEEDED(sq_compilebuffer(vm, source, -1, "bench", SQFalse))) {
        sq_writeclosure(
            vm,
            [](SQUserPointer out, SQUserPointer data, SQInteger size) -> SQInteger {
                static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
                return size;
            },
            &bytes);
    }
    sq_close(vm);
    return bytes;
}

// One world with one script entity whose script is the given source.
class ScriptWorld {
public:
    explicit ScriptWorld(const char* source) {
        folder_ = std::filesystem::temp_directory_path() / ("quillmoor-bench-scripts-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const std::string bytes = compiled(source);
        std::ofstream(folder_ / "bench.cnut", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ok_ = !bytes.empty() && Talvek::DataLocation::Init() && Talvek::DataLocation::AddLocation(folder_.string());

        const unsigned type = SquirrelWrapSystem::Id;
        const Talvek::AttributeTable& table = Talvek::EntitySystem::GetAttributeTable(type);
        std::vector<char> record(table.Size(), 0);
        for (const Talvek::Attribute* attribute : table.Attributes()) {
            attribute->setDefault(record.data() + attribute->offset);
        }
        const Talvek::FixedString file("bench.cnut");
        std::memcpy(record.data() + table.Find("FileName")->offset, &file, sizeof(file));
        block_ = std::make_unique<Talvek::Test::ConceptBlock>(Talvek::Test::ConceptDesc{"Bench", "Thing", {{type, record}}, {}});
        world_.CreateEntityImmediate(entity_, block_->Root(), EntityHandle::None);
        script_ = entity_.Get<SquirrelWrapHandle>();
        ok_ = ok_ && script_.Exists();
    }
    ~ScriptWorld() {
        world_.Deinit();
        std::filesystem::remove_all(folder_);
    }

    bool ok_ = false;
    Talvek::World world_{7, Talvek::ENGINE_SYSTEM_COUNT + Quillmoor::GAME_SYSTEM_COUNT};
    EntityHandle entity_;
    SquirrelWrapHandle script_;

private:
    std::filesystem::path folder_;
    std::unique_ptr<Talvek::Test::ConceptBlock> block_;
};

void BM_OpenBareMachine(benchmark::State& state) {
    for (auto _ : state) {
        HSQUIRRELVM vm = sq_open(SquirrelWrapSystem::StackSize);
        benchmark::DoNotOptimize(vm);
        sq_close(vm);
    }
}
BENCHMARK(BM_OpenBareMachine);

void BM_AwakeScriptComponent(benchmark::State& state) {
    ScriptWorld scripts("function main() {}");
    if (!scripts.ok_) {
        state.SkipWithError("the script world could not be set up");
        return;
    }
    auto* system = static_cast<SquirrelWrapSystem*>(scripts.world_.SystemByType(SquirrelWrapSystem::Id));
    unsigned* component = scripts.script_.Component();
    for (auto _ : state) {
        system->DeinitComponent(component);
        system->AwakeComponent(component);
    }
}
BENCHMARK(BM_AwakeScriptComponent);

// Each iteration triggers the component and runs the update that runs "main".
void runMain(benchmark::State& state, const char* source) {
    ScriptWorld scripts(source);
    if (!scripts.ok_) {
        state.SkipWithError("the script world could not be set up");
        return;
    }
    for (auto _ : state) {
        scripts.script_.Trigger();
        scripts.world_.Update(0.0f);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_MainCallingANative1000Times(benchmark::State& state) {
    runMain(state, "function main() { local n = 0\n for (local i = 0; i < 1000; i++) n += ExecutingEntity() }");
}
BENCHMARK(BM_MainCallingANative1000Times);

void BM_MainCallingAScriptFunction1000Times(benchmark::State& state) {
    runMain(state, "function entity() { return entityPtr_ }\n"
                   "function main() { local n = 0\n for (local i = 0; i < 1000; i++) n += entity() }");
}
BENCHMARK(BM_MainCallingAScriptFunction1000Times);

}  // namespace
}  // namespace Quillmoor
