// The lit camera's costs at 1280x720 on the software renderer, each against a baseline run
// side by side: a point light covering a tenth of the screen against a directional light
// (the whole screen); the shadow fit over 1,000 casters against a plain loop testing the same
// boxes; and the post chain after "Lighting" ("SSAO", "Fog", "MotionBlur", "Forward", "HDR"),
// whole and pass by pass, against the plain composite of the same frame (one textured quad).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/foundation/threads/ThreadPool.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/render/SimpleCullStrategy.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/ModelCache.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/resources/TextureCache.h"
#include "engine/world/GameFactory.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/BoxLight.h"
#include "game/presentation/DeferredShadingSystem.h"
#include "game/presentation/DirectionalLight.h"
#include "game/presentation/DirectionalLightSystem.h"
#include "game/presentation/FogSystem.h"
#include "game/presentation/LightManager.h"
#include "game/presentation/PointLight.h"
#include "game/presentation/PointLightSystem.h"
#include "game/presentation/ShadowCasterSystem.h"
#include "game/presentation/ShadowSourceSystem.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/game/physics/ComponentRecord.h"
#include "tests/support/HiddenWindow.h"

namespace Quillmoor {
namespace {

using ComponentRecord = Testing::Record;
using Talvek::Vector3;

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Casters = 1000;
constexpr float Dt = 1.0f / 60;
constexpr const char* PostPasses[] = {"SSAO", "Fog", "MotionBlur", "Forward", "HDR"};

// A started device, the caches, a two-sided queue and a world: a lit camera looking down on a
// floor from y = 20 with the whole chain, a fog component, a sun with a shadow source, a
// point light and a 40 x 25 grid of shadow-casting boxes; one frame drawn into the G-buffer.
struct LitScene {
    LitScene() {
        handle = createWindowHandle_(window.Native());
        graphics.Preinit(Talvek::Vector2(Width, Height), false, false);
        // Without a device or the data there is nothing to measure.
        if (!graphics.Startup(handle) || !Talvek::DataLocation::Init() ||
            !Talvek::DataLocation::AddLocation(TALVEK_BENCH_DATA_DIR)) {
            std::fprintf(stderr, "lighting bench: no graphics device or no game data\n");
            std::abort();
        }
        Talvek::GameFactory::RegisterUserSystems(Quillmoor::GAME_SYSTEM_COUNT, Quillmoor::ComponentTypeNames,
                                                 Quillmoor::ComponentTypeNameTable);
        pool.Startup();
        textures = std::make_unique<Talvek::TextureCache>(&pool, &graphics);
        shaders = std::make_unique<Talvek::ShaderCache>(&pool, &graphics);
        materials = std::make_unique<Talvek::MaterialCache>(&pool, &graphics, textures.get(), shaders.get());
        models = std::make_unique<Talvek::ModelCache>(&pool, &graphics, materials.get());
        queue = std::make_unique<Talvek::RenderQueue>(&graphics, 2);
        factory.RegisterGraphicsSystems(&graphics, queue.get(), materials.get(), models.get());
        factory.RegisterThreadingSystems(&sync, &pool);
        world.Factory(&factory);
        LightManager::Instance().Materials(materials.get());

        std::vector<std::string> chain{"Lighting"};
        chain.insert(chain.end(), std::begin(PostPasses), std::end(PostPasses));
        make({ComponentRecord(Talvek::TransformSystem::Id)
                  .Set("Position", Vector3(0, 20, 0))
                  .Set("Rotation", Vector3(-90, 0, 0)),
              std::move(ComponentRecord(Talvek::CameraSystem::Id)
                            .Set("IsMainCamera", uint32_t(1))
                            .Set("ClearColors", uint32_t(0))
                            .Set("Far", 100.0f)
                            .SetStrings("Target_Name", {"albedo", "depth", "normal", "luminance", "forward"})
                            .SetStrings("Target_Format", {"RGBA", "R32F", "RGBA", "RGBA", "RGBA"})
                            .SetStrings("Compositor_Name", chain)),
              ComponentRecord(DeferredShadingSystem::Id),
              ComponentRecord(FogSystem::Id).Set("Color", Talvek::Color(0.6f, 0.6f, 0.7f, 1))});
        make({ComponentRecord(Talvek::TransformSystem::Id)
                  .Set("Position", Vector3(0, -0.1f, 0))
                  .Set("Scale", Vector3(80, 0.2f, 80)),
              ComponentRecord(Talvek::ModelSystem::Id).Set("ModelPath", Talvek::FixedString("Models/GreenBox.sbm"))});
        for (int i = 0; i < Casters; ++i) {
            make({ComponentRecord(Talvek::TransformSystem::Id)
                      .Set("Position", Vector3(float(i % 40) - 19.5f, 0.25f, float(i / 40) * 0.6f - 7.5f))
                      .Set("Scale", Vector3(0.3f, 0.5f, 0.3f)),
                  ComponentRecord(Talvek::ModelSystem::Id).Set("ModelPath", Talvek::FixedString("Models/RedBox.sbm")),
                  ComponentRecord(ShadowCasterSystem::Id)});
        }
        make({ComponentRecord(DirectionalLightSystem::Id).Set("Direction", Vector3(0.6f, -1, -0.5f)),
              ComponentRecord(ShadowSourceSystem::Id).Set("ShadowMapResolution", 1024u)});
        make({ComponentRecord(Talvek::TransformSystem::Id).Set("Position", Vector3(0, 0.5f, 0)),
              ComponentRecord(PointLightSystem::Id).Set("Radius", tenthOfScreenRadius())});
        world.cullStrategy_ = new Talvek::SimpleCullStrategy(&world);
        // Loads finish and the camera's matrices arrive; then one frame fills the G-buffer and
        // runs the chain once, which links the passes.
        for (int i = 0; i < 100; ++i) {
            world.Update(Dt);
            Seam();
            pool.FinishTasks(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        queue->Draw();
        graphics.ProjectionView(Talvek::Matrix::Identity, Talvek::Matrix::Identity);
        graphics.World(Talvek::Matrix::Identity);
        camera()->CompositorChain()->Input(camera()->RenderTarget(0, 0));
        camera()->CompositorChain()->Render();
        graphics.Device_()->Finish();

        graphics.CreateRenderTarget(composite);
        if (!composite->Init(Talvek::Vector2(Width, Height), 10, true, false)) {
            std::fprintf(stderr, "lighting bench: no composite target\n");
            std::abort();
        }
        compositeMaterial = materials->LoadImmediate("Materials/Composite.mat.bin");
    }
    ~LitScene() {
        sync.FinishDeferredCalls();
        world.Deinit();
        sync.FinishDeferredCalls();
        composite->Deinit();
        graphics.DestroyRenderTarget(composite);
        queue.reset();
        pool.Shutdown();
        LightManager::Instance().Materials(nullptr);
        models->UnloadAll();
        materials->UnloadAll();
        textures->UnloadAll();
        shaders->UnloadAll();
        Talvek::DataLocation::Deinit();
        graphics.Shutdown();
        destroyWindowHandle_(handle);
    }
    // The radius whose disc on the floor covers a tenth of the view from 20 above it
    // (the camera's default vertical field of view).
    static float tenthOfScreenRadius() {
        const float halfHeight = 20.0f * std::tan(0.5f * Talvek::CameraSystem::defaultFovY_ * 3.14159265f / 180.0f);
        const float area = (2 * halfHeight) * (2 * halfHeight * float(Width) / Height);
        return std::sqrt(0.1f * area / 3.14159265f);
    }
    void make(const std::vector<ComponentRecord>& components) {
        blocks.push_back(std::make_unique<Talvek::Test::ConceptBlock>(Testing::ConceptOf("Entity", components)));
        Talvek::EntityHandle out;
        world.CreateEntityImmediate(out, blocks.back()->Root(), Talvek::EntityHandle::None);
    }
    void Seam() {
        sync.FinishDeferredCalls();
        queue->SwapQueue(nullptr);
    }
    static Talvek::Camera* camera() { return Talvek::CameraSystem::MainCamera().GraphicsCamera(); }
    Talvek::CompositorBase* pass(const char* name) { return camera()->CompositorChain()->GetCompositor(name); }
    // Only the lights of kind T are drawn from now on.
    template <class T>
    static void onlyLightsOf() {
        for (Light* light : LightManager::Instance().Lights()) {
            light->Enabled(dynamic_cast<T*>(light) != nullptr);
            light->Publish();
        }
    }
    // The lights into the lighting pass's own output, waited for.
    void drawLights() {
        Talvek::RenderTarget* output = pass("Lighting")->Output();
        output->Set(true);
        LightManager::Instance().RenderLights();
        output->Unset();
        graphics.Device_()->Finish();
    }

    Talvek::Test::HiddenWindow window{Width, Height, "bench"};
    void* handle = nullptr;
    Talvek::GraphicsSystem graphics;
    Talvek::ThreadPool pool{1};
    std::unique_ptr<Talvek::TextureCache> textures;
    std::unique_ptr<Talvek::ShaderCache> shaders;
    std::unique_ptr<Talvek::MaterialCache> materials;
    std::unique_ptr<Talvek::ModelCache> models;
    std::unique_ptr<Talvek::RenderQueue> queue;
    Talvek::SyncPoint sync;
    Talvek::GameFactory factory;
    Talvek::World world{Talvek::GameFactory::WORLD_PHASES, Talvek::ENGINE_SYSTEM_COUNT + Quillmoor::GAME_SYSTEM_COUNT};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks;
    Talvek::RenderTarget* composite = nullptr;
    Talvek::MaterialCache::Handle compositeMaterial;
};

LitScene& scene() {
    static LitScene* instance = new LitScene();   // kept to process exit: the device must outlive the runs
    return *instance;
}

// One point light whose volume covers about a tenth of the screen.
void BM_LightPointOnATenthOfTheScreen(benchmark::State& state) {
    LitScene& s = scene();
    LitScene::onlyLightsOf<PointLight>();
    for (auto _ : state) {
        s.drawLights();
    }
    state.counters["radius"] = LitScene::tenthOfScreenRadius();
}
BENCHMARK(BM_LightPointOnATenthOfTheScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: one directional light over the whole screen.
void BM_LightDirectional(benchmark::State& state) {
    LitScene& s = scene();
    LitScene::onlyLightsOf<DirectionalLight>();
    for (auto _ : state) {
        s.drawLights();
    }
}
BENCHMARK(BM_LightDirectional)->Unit(benchmark::kMillisecond)->UseRealTime();

// What every light's draw pays whatever it covers: the output bound, no light drawn, the wait.
void BM_LightNone(benchmark::State& state) {
    LitScene& s = scene();
    LitScene::onlyLightsOf<BoxLight>();   // the scene has none
    for (auto _ : state) {
        s.drawLights();
    }
}
BENCHMARK(BM_LightNone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shadow fit of one source over the 1,000 casters, all in view.
void BM_ShadowFitOverCasters(benchmark::State& state) {
    LitScene& s = scene();
    auto* sources = static_cast<ShadowSourceSystem*>(s.world.SystemByType(ShadowSourceSystem::Id));
    unsigned n = 0;
    for (auto _ : state) {
        sources->Fit(Dt);
        if (++n % 1024 == 0) {
            state.PauseTiming();
            s.sync.FinishDeferredCalls();   // the matrices the fits handed to the seam
            state.ResumeTiming();
        }
    }
    s.sync.FinishDeferredCalls();
    state.counters["casters"] = Casters;
}
BENCHMARK(BM_ShadowFitOverCasters);

// The baseline: a plain loop over the same boxes held in two arrays (each caster's model
// box and world matrix), each moved into the world, tested against the frustum and joined,
// then one box fitted.
void BM_ShadowFitPlainLoop(benchmark::State& state) {
    LitScene& s = scene();
    std::vector<Talvek::AABB> locals;
    std::vector<Talvek::Matrix> worlds;
    const auto* casters = static_cast<const ShadowCasterSystem*>(s.world.SystemByType(ShadowCasterSystem::Id));
    for (unsigned i = 0; i < casters->ComponentCount(); ++i) {
        const Talvek::EntityHandle entity = casters->ComponentEntity(i);
        Talvek::TransformHandle transform = entity.Get<Talvek::TransformHandle>();
        locals.push_back(entity.BoundingBox());
        worlds.push_back(transform.World());
    }
    const auto& frustum = LitScene::camera()->Frustum();
    const Vector3 from = LitScene::camera()->Position();
    Talvek::Matrix view, projection;
    for (auto _ : state) {
        Talvek::AABB joined;
        for (std::size_t k = 0; k < locals.size(); ++k) {
            Talvek::AABB box = locals[k];
            box.TransformRigid(worlds[k]);
            if (box.Intersect(frustum)) {
                joined = joined.Exists() ? joined.Join(box) : box;
            }
        }
        ShadowSourceSystem::FitBox(joined, {-0.6f, 1, 0.5f}, from, view, projection);
        benchmark::DoNotOptimize(projection);
    }
    state.counters["casters"] = double(locals.size());
}
BENCHMARK(BM_ShadowFitPlainLoop);

// Every pass after "Lighting", as the chain runs them, waited for.
void BM_PostChainAfterLighting(benchmark::State& state) {
    LitScene& s = scene();
    LitScene::onlyLightsOf<Light>();
    for (auto _ : state) {
        for (const char* name : PostPasses) {
            s.pass(name)->Render();
        }
        s.graphics.Device_()->Finish();
    }
}
BENCHMARK(BM_PostChainAfterLighting)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass of the chain on the frame the chain last drew.
void BM_PostPass(benchmark::State& state) {
    LitScene& s = scene();
    const char* name = PostPasses[state.range(0)];
    state.SetLabel(name);
    for (auto _ : state) {
        s.pass(name)->Render();
        s.graphics.Device_()->Finish();
    }
}
BENCHMARK(BM_PostPass)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the plain composite of the same frame, an empty chain's one textured quad
// (the lighting pass's output drawn over a screen-sized target).
void BM_PostPlainComposite(benchmark::State& state) {
    LitScene& s = scene();
    Talvek::Material* material = s.compositeMaterial.Get();
    Talvek::CompositorChain* chain = LitScene::camera()->CompositorChain();
    material->PassByIndex(0).SamplerByIndex(0).RenderTarget(s.pass("Lighting")->Output());
    // As the game composites: the quad's corners are already in clip space.
    s.graphics.ProjectionView(Talvek::Matrix::Identity, Talvek::Matrix::Identity);
    s.graphics.World(Talvek::Matrix::Identity);
    for (auto _ : state) {
        s.composite->Set(true);
        s.composite->Clear(Talvek::Color(0, 0, 0, 1), false);
        material->Begin(0);
        material->Update(0);
        chain->DrawFullscreenQuad();
        material->End(0);
        s.composite->Unset();
        s.graphics.Device_()->Finish();
    }
    // What the quad drew: the lit frame's pixels that are not black.
    std::vector<uint8_t> pixels;
    if (s.graphics.Device_()->ReadLevel(s.composite->ColorTexture_(), 0, pixels)) {
        std::size_t lit = 0;
        for (std::size_t p = 0; p + 3 < pixels.size(); p += 4) {
            lit += pixels[p] + pixels[p + 1] + pixels[p + 2] > 0 ? 1 : 0;
        }
        state.counters["lit"] = double(lit) / (Width * Height);
    }
}
BENCHMARK(BM_PostPlainComposite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Quillmoor
