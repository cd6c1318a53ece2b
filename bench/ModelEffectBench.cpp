// The cost a model shader effect adds to each mesh it is drawn with, on the software renderer:
// the effect's draw callback (map its group, refill it with the program's values, overwrite
// its bytes, unmap) against the standard constant update of the same program that precedes it
// (every group rewritten), for the dissolve (group 1) and the corruption (group 0, with its
// matrix built-ins) programs of the game's data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/foundation/threads/ThreadPool.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/render/RenderObject.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "engine/graphics/resources/TextureCache.h"
#include "game/presentation/ModelEffectContext.h"
#include "tests/support/HiddenWindow.h"

namespace Quillmoor {
namespace {

using namespace Talvek;

// A started device with the caches, one material of the effect loaded, and its object.
struct EffectScene {
    explicit EffectScene(const std::string& materialPath) {
        handle = createWindowHandle_(window.Native());
        graphics.Preinit(Vector2(64, 64), false, false);
        if (!graphics.Startup(handle) || !DataLocation::Init() || !DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR)) {
            std::fprintf(stderr, "model effect bench: no graphics device or no game data\n");
            std::abort();
        }
        pool.Startup();
        textures = std::make_unique<TextureCache>(&pool, &graphics);
        shaders = std::make_unique<ShaderCache>(&pool, &graphics);
        materials = std::make_unique<MaterialCache>(&pool, &graphics, textures.get(), shaders.get());
        RenderObject::Create(object, 1, Matrix::Identity, materials->LoadImmediate(materialPath), {});
        Material* material = object.material.Get();
        program = material != nullptr && object.material.Loaded() ? material->Shader(0).Get() : nullptr;
        if (program == nullptr) {
            std::fprintf(stderr, "model effect bench: %s did not load\n", materialPath.c_str());
            std::abort();
        }
        material->Begin(0);
    }
    ~EffectScene() {
        object.material.Get()->End(0);
        object = RenderObject();
        pool.Shutdown();
        materials->UnloadAll();
        textures->UnloadAll();
        shaders->UnloadAll();
        materials.reset();
        textures.reset();
        shaders.reset();
        DataLocation::Deinit();
        graphics.Shutdown();
        destroyWindowHandle_(handle);
    }

    Talvek::Test::HiddenWindow window{64, 64, "bench"};
    void* handle = nullptr;
    GraphicsSystem graphics;
    ThreadPool pool{1};
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<ShaderCache> shaders;
    std::unique_ptr<MaterialCache> materials;
    RenderObject object;
    ShaderProgram* program = nullptr;
};

struct Effect {
    const char* material;
    uint32_t group;
    uint32_t offset;
    uint32_t floats;
};
const Effect effects[] = {{"Materials/Effects/StaffGlow.mat.bin", 1, 12, 1},
                          {"Materials/Effects/CorruptedOrb.mat.bin", 0, 64, 5}};

void BM_StandardConstantUpdate(benchmark::State& state) {
    EffectScene scene(effects[state.range(0)].material);
    for (auto _ : state) {
        scene.program->Update();
    }
}
BENCHMARK(BM_StandardConstantUpdate)->Arg(0)->Arg(1)->ArgName("dissolve0_corruption1");

void BM_EffectDrawCallback(benchmark::State& state) {
    const Effect& effect = effects[state.range(0)];
    EffectScene scene(effect.material);
    ModelEffectContext context("Bench", 0, ModelEffectContext::Program::PassZeroLoaded);
    const float values[5] = {0.5f, 0.25f, 0.75f, 0.125f, 0.8f};
    context.Publish(effect.group, effect.offset, values, effect.floats * 4);
    for (auto _ : state) {
        context.Draw(&scene.object);
    }
}
BENCHMARK(BM_EffectDrawCallback)->Arg(0)->Arg(1)->ArgName("dissolve0_corruption1");

}  // namespace
}  // namespace Quillmoor
