// The particle renderers' per-frame work on the update thread, 10,000 live particles on the
// software renderer's device: the billboard Render (quads built into the reused list, copied
// into the render queue and queued) per particle against a plain loop writing the same 96
// bytes per particle into a reused array, and the trail renderer's Update + Render per
// vertex written against the billboard's per vertex.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/particles/ParticleBillboardRenderer.h"
#include "engine/particles/ParticleSphereEmitter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleTrailRenderer.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/math/Random.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/foundation/threads/ThreadPool.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/resources/TextureCache.h"
#include "tests/support/HiddenWindow.h"

namespace Talvek {
namespace {

constexpr unsigned COUNT = 10000;
constexpr float DT = 1.0f / 60;

// A started device, the caches, a two-sided queue with a main camera and the particle
// material loaded.
struct Device {
    Device() {
        handle = createWindowHandle_(window.Native());
        graphics.Preinit(Vector2(320, 240), false, false);
        // Without a device or the data there is nothing to measure.
        if (!graphics.Startup(handle) || !DataLocation::Init() || !DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR)) {
            std::fprintf(stderr, "particle bench: no graphics device or no game data\n");
            std::abort();
        }
        pool.Startup();
        textures = std::make_unique<TextureCache>(&pool, &graphics);
        shaders = std::make_unique<ShaderCache>(&pool, &graphics);
        materials = std::make_unique<MaterialCache>(&pool, &graphics, textures.get(), shaders.get());
        queue = std::make_unique<RenderQueue>(&graphics, 2);
        camera = std::make_unique<Camera>(&graphics);
        queue->MainCamera(queue->RegisterCamera(camera.get()));
        material = materials->LoadImmediate("Materials/Particle.mat.bin");
        for (int k = 0; k < 1000 && !ParticleBuffers::MaterialReady(material); ++k) {
            pool.FinishTasks(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Device() {
        pool.Shutdown();
        materials->UnloadAll();
        textures->UnloadAll();
        shaders->UnloadAll();
        queue.reset();
        graphics.Shutdown();
        destroyWindowHandle_(handle);
        DataLocation::Deinit();
    }

    Talvek::Test::HiddenWindow window{320, 240, "bench"};
    void* handle = nullptr;
    GraphicsSystem graphics;
    ThreadPool pool{1};
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<ShaderCache> shaders;
    std::unique_ptr<MaterialCache> materials;
    std::unique_ptr<RenderQueue> queue;
    std::unique_ptr<Camera> camera;
    MaterialCache::Handle material;
};

Device& device() {
    static Device shared;
    return shared;
}

// COUNT live particles around the origin with some scale, spin and colour, drawn by renderer.
void fill(ParticleSystem& system, ParticleRenderer* renderer) {
    Random::Shared().Seed(4);
    ParticleSystemAttachment::Emitter(system, new ParticleSphereEmitter);
    ParticleSystemAttachment::Renderer(system, renderer);
    system.LifeTime({1e9f, 1e9f});
    system.Enabled(false);
    system.VelocityFrames({{0, {Vector3(-1, -1, -1), Vector3(1, 1, 1)}}});
    system.ScaleFrames({{0, {Vector3(0.1f, 0.1f, 0.1f), Vector3(0.3f, 0.3f, 0.3f)}}});
    system.ColorFrames({{0, {Color(1, 0.5f, 0, 1), Color(1, 0.8f, 0.2f, 1)}}});
    (void)system.Init(COUNT);
    system.Emit(COUNT);
    system.Update(DT);
}

void BillboardRender(benchmark::State& state) {
    Device& d = device();
    auto* renderer = new ParticleBillboardRenderer;
    renderer->GraphicsSystem(&d.graphics);
    renderer->Material(d.material);
    renderer->Camera(d.camera.get());
    ParticleSystem system;
    fill(system, renderer);
    for (auto _ : state) {
        system.Render(*d.queue);
        state.PauseTiming();
        d.queue->SwapQueue(nullptr);   // empties the side filled next
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
    state.counters["vertices/s"] = benchmark::Counter(double(state.iterations()) * COUNT * 4, benchmark::Counter::kIsRate);
    system.Deinit();
}
BENCHMARK(BillboardRender);

// The baseline: the same corners, texture coordinates and colour bytes written per
// particle into a reused array, nothing queued.
void PlainQuadLoop(benchmark::State& state) {
    ParticleSystem system;
    fill(system, new ParticleBillboardRenderer);   // no graphics: it only holds the slot
    const ParticleSystem::Particles& p = system.GetParticles();
    std::vector<PositionUVColorVertex> out(COUNT * 4);
    const Vector3 right(1, 0, 0), up(0, 1, 0);
    const Vector2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (auto _ : state) {
        for (unsigned i = 0; i < COUNT; ++i) {
            const float a = p.rotations[i].z * (3.1415927f / 180.0f);
            const float s = std::sin(a), c = std::cos(a);
            const Vector3 r = (right * c - up * s) * (p.scales[i].x * 0.5f);
            const Vector3 u = (right * s + up * c) * (p.scales[i].y * 0.5f);
            const Color& k = p.colors[i];
            const uint32_t colour = uint32_t(k.r * k.a * 255) | uint32_t(k.g * k.a * 255) << 8 |
                                    uint32_t(k.b * k.a * 255) << 16 | uint32_t(k.a * 255) << 24;
            const Vector3 corners[4] = {p.positions[i] - r - u, p.positions[i] + r - u, p.positions[i] + r + u,
                                        p.positions[i] - r + u};
            for (int v = 0; v < 4; ++v) {
                PositionUVColorVertex& vertex = out[i * 4 + v];
                vertex.position = corners[v];
                vertex.uv = uv[v];
                vertex.colour = colour;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
    system.Deinit();
}
BENCHMARK(PlainQuadLoop);

void TrailUpdateRender(benchmark::State& state) {
    Device& d = device();
    auto* renderer = new ParticleTrailRenderer;
    renderer->GraphicsSystem(&d.graphics);
    renderer->Material(d.material);
    ParticleSystem system;
    renderer->ParticleSystem(&system);
    fill(system, renderer);
    for (auto _ : state) {
        renderer->Update(DT);
        system.Render(*d.queue);
        state.PauseTiming();
        d.queue->SwapQueue(nullptr);
        state.ResumeTiming();
    }
    const double vertices = double(COUNT) * 2 * renderer->TrailLength();
    state.SetItemsProcessed(state.iterations() * COUNT);
    state.counters["vertices/s"] = benchmark::Counter(double(state.iterations()) * vertices, benchmark::Counter::kIsRate);
    system.Deinit();
}
BENCHMARK(TrailUpdateRender);

}  // namespace
}  // namespace Talvek
