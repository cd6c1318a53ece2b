// The cost of seeing a world of 2,000 model entities at 1280x720 on the software renderer:
// the update thread's frame (transforms, culling, queueing), the main thread's frame
// (sorting and drawing the queue, present), and the two overlapped as the engine runs them,
// to set against the larger of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/foundation/threads/ThreadPool.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/ModelCache.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/render/SimpleCullStrategy.h"
#include "engine/graphics/resources/TextureCache.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/support/HiddenWindow.h"

namespace Talvek {
namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Models = 2000;
constexpr float Dt = 1.0f / 60;

// A component's packed record with its defaults and some values written by name.
std::vector<char> record(unsigned type) {
    const AttributeTable& table = EntitySystem::GetAttributeTable(type);
    std::vector<char> bytes(table.Size());
    for (Attribute* attribute : table.Attributes()) {
        attribute->setDefault(bytes.data() + attribute->offset);
    }
    return bytes;
}
template <class T>
void write(std::vector<char>& bytes, unsigned type, const char* name, const T& value) {
    const Attribute* attribute = EntitySystem::GetAttributeTable(type).Find(name);
    std::memcpy(bytes.data() + attribute->offset, &value, sizeof(T));
}

// A started device, the caches, a two-sided queue and a world: a main camera at z = -60
// and a 50 x 40 grid of boxes in front of it, about a quarter of them outside the frustum.
struct Scene {
    Scene() {
        handle = createWindowHandle_(window.Native());
        graphics.Preinit(Vector2(Width, Height), false, false);
        // Without a device or the data there is nothing to measure.
        if (!graphics.Startup(handle) || !DataLocation::Init() || !DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR)) {
            std::fprintf(stderr, "render bench: no graphics device or no game data\n");
            std::abort();
        }
        pool.Startup();
        textures = std::make_unique<TextureCache>(&pool, &graphics);
        shaders = std::make_unique<ShaderCache>(&pool, &graphics);
        materials = std::make_unique<MaterialCache>(&pool, &graphics, textures.get(), shaders.get());
        models = std::make_unique<ModelCache>(&pool, &graphics, materials.get());
        queue = std::make_unique<RenderQueue>(&graphics, 2);
        factory.RegisterGraphicsSystems(&graphics, queue.get(), materials.get(), models.get());
        factory.RegisterThreadingSystems(&sync, &pool);
        world.Factory(&factory);

        std::vector<char> camera = record(CameraSystem::Id);
        write<uint32_t>(camera, CameraSystem::Id, "IsMainCamera", 1);
        make({0, 0, -60}, CameraSystem::Id, camera);
        std::vector<char> model = record(ModelSystem::Id);
        write(model, ModelSystem::Id, "ModelPath", FixedString("Models/RedBox.sbm"));
        for (int i = 0; i < Models; ++i) {
            // 50 columns two units apart: the twelve on the far right fall outside the view.
            make({float(i % 50) * 2.0f - 30.0f, float(i / 50) * 1.0f - 20.0f, 0}, ModelSystem::Id, model);
        }
        world.cullStrategy_ = new SimpleCullStrategy(&world);
        // The camera's matrices reach it at the first seam; the boxes' model, its material and
        // their textures and shaders are published by the seams that follow, as the game's
        // frames finish the pool's loads, so that the runs draw the boxes, not the default.
        world.Update(Dt);
        Seam();
        finishLoads();
    }
    ~Scene() {
        sync.FinishDeferredCalls();
        world.Deinit();
        queue.reset();
        pool.Shutdown();
        models->UnloadAll();
        materials->UnloadAll();
        textures->UnloadAll();
        shaders->UnloadAll();
        models.reset();
        materials.reset();
        textures.reset();
        shaders.reset();
        DataLocation::Deinit();
        graphics.Shutdown();
        destroyWindowHandle_(handle);
    }
    void make(const Vector3& position, unsigned type, const std::vector<char>& component) {
        std::vector<char> transform = record(TransformSystem::Id);
        write(transform, TransformSystem::Id, "Position", position);
        Test::ConceptDesc desc{"Entity", "Bench", {{TransformSystem::Id, transform}, {type, component}}, {}};
        blocks.push_back(std::make_unique<Test::ConceptBlock>(desc));
        EntityHandle out;
        world.CreateEntityImmediate(out, blocks.back()->Root(), EntityHandle::None);
    }
    // The game's seam: the calls deferred to the main thread, the queue's swap, then the
    // finish stages of the loads the pool has done.
    void Seam() {
        sync.FinishDeferredCalls();
        queue->SwapQueue(nullptr);
        pool.FinishTasks(nullptr);
    }
    // Seams until every slot the caches were asked for is published; a minute at most (a
    // load that fails keeps the default, which the runs then draw).
    void finishLoads() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(loaded(*models) && loaded(*materials) && loaded(*textures) && loaded(*shaders))) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "render bench: the scene's resources did not all load\n");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Seam();
        }
    }
    template <class Cache>
    static bool loaded(const Cache& cache) {
        for (uint32_t slot = 0, n = cache.SlotCount(); slot < n; ++slot) {
            if (!cache.Loaded(slot)) {
                return false;
            }
        }
        return true;
    }
    void DrawFrame() {
        queue->Draw();
        graphics.Swap();
    }

    Talvek::Test::HiddenWindow window{Width, Height, "bench"};
    void* handle = nullptr;
    GraphicsSystem graphics;
    ThreadPool pool{1};
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<ShaderCache> shaders;
    std::unique_ptr<MaterialCache> materials;
    std::unique_ptr<ModelCache> models;
    std::unique_ptr<RenderQueue> queue;
    SyncPoint sync;
    GameFactory factory;
    World world{GameFactory::WORLD_PHASES, 32};
    std::vector<std::unique_ptr<Test::ConceptBlock>> blocks;
};

Scene& scene() {
    static Scene* instance = new Scene();   // kept to process exit: the device must outlive the runs
    return *instance;
}

// Update thread: transforms, camera, culling and queueing of the visible boxes.
void BM_RenderUpdateThread(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.world.Update(Dt);
        s.Seam();
    }
    state.counters["visible"] = double(s.world.VisibleEntities().size());
}
BENCHMARK(BM_RenderUpdateThread)->Unit(benchmark::kMillisecond);

// Main thread: sorting and drawing one queued side, and the present.
void BM_RenderMainThread(benchmark::State& state) {
    Scene& s = scene();
    s.world.Update(Dt);
    s.Seam();
    for (auto _ : state) {
        s.DrawFrame();
    }
    state.counters["drawn"] = double(s.queue->ObjectsDrawn());
}
BENCHMARK(BM_RenderMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both, overlapped as the engine runs them: the update of frame N+1 while frame N is drawn,
// then the seam.
void BM_RenderWholeFrame(benchmark::State& state) {
    Scene& s = scene();
    s.world.Update(Dt);
    s.Seam();
    for (auto _ : state) {
        std::thread update([&s] { s.world.Update(Dt); });
        s.DrawFrame();
        update.join();
        s.Seam();
    }
}
BENCHMARK(BM_RenderWholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Talvek
