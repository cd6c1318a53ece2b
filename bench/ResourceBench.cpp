// Resource loading and skinning costs. 200 materials, each with its own 256x256 texture,
// loaded through the caches with 8 pool workers (finish stages at seams on this thread)
// against the same loaded one after another on this thread; and one frame of a 64-joint
// skeleton: the controller's update and the skinned constant block written from its pose.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/threads/ThreadPool.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/Model.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/resources/TextureCache.h"
#include "tests/engine/animation/ModelFixture.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/MaterialBaker.h"
#include "tools/bakers/TextureBaker.h"
#include "tests/support/HiddenWindow.h"

namespace {

using namespace Talvek;
namespace fs = std::filesystem;

constexpr int MaterialCount = 200;

// "Bench/<name><i><extension>", built by appending (GCC 12 warns falsely on the chain of +).
std::string benchFile(const char* name, int i, const char* extension) {
    std::string path = "Bench/";
    path.append(name).append(std::to_string(i)).append(extension);
    return path;
}

// A started graphics system and a folder of 200 baked materials with their textures.
struct Scene {
    Scene() {
        handle = createWindowHandle_(window.Native());
        graphics.Preinit(Vector2(64, 64), false, false);
        folder = fs::temp_directory_path() / "talvek-resource-bench";
        folder += std::to_string(getpid());
        fs::create_directories(folder / "Bench");
        const char* data = std::getenv("TALVEK_DATA_DIR");
        // Without a device or the data there is nothing to measure.
        if (!graphics.Startup(handle) || !DataLocation::Init() ||
            !DataLocation::AddLocation(data != nullptr ? data : TALVEK_BENCH_DATA_DIR) ||
            !DataLocation::AddLocation(folder.string())) {
            std::fprintf(stderr, "resource bench: no graphics device or no game data\n");
            std::abort();
        }
        std::vector<uint8_t> pixels(256 * 256 * 4);
        for (int i = 0; i < MaterialCount; ++i) {
            for (size_t p = 0; p < pixels.size(); ++p) {
                pixels[p] = uint8_t(p * 31 + i);
            }
            const auto dds = Bake::WriteDDS(256, 256, pixels);
            std::ofstream(folder / benchFile("Tex", i, ".dds"), std::ios::binary)
                .write(dds.data(), std::streamsize(dds.size()));
            const fs::path source = folder / "source.yml";
            std::ofstream(source) << "Material:\n  Passes:\n    - Shader: Shaders/Default.sdr.bin\n      Samplers:\n"
                                     "        - Texture: Bench/Tex" << i << ".dds\n";
            Bake::BakeSource yaml;
            Bake::ImageWriter image;
            yaml.Open(source.string());
            Bake::BakeMaterial(yaml, image);
            image.Save((folder / benchFile("Mat", i, ".mat.bin")).string());
        }
    }
    ~Scene() {
        DataLocation::Deinit();
        fs::remove_all(folder);
        graphics.Shutdown();
        destroyWindowHandle_(handle);
    }

    Talvek::Test::HiddenWindow window{64, 64, "bench"};
    void* handle = nullptr;
    GraphicsSystem graphics;
    fs::path folder;
};

Scene& scene() {
    static Scene instance;
    return instance;
}

// The three caches a material load goes through, made and torn down outside the timing.
struct Caches {
    explicit Caches(ThreadPool* pool)
        : textures(pool, &scene().graphics), shaders(pool, &scene().graphics),
          materials(pool, &scene().graphics, &textures, &shaders) {}
    ~Caches() {
        materials.UnloadAll();
        textures.UnloadAll();
        shaders.UnloadAll();
    }
    TextureCache textures;
    ShaderCache shaders;
    MaterialCache materials;
};

bool allLoaded(std::vector<MaterialCache::Handle>& handles) {
    for (auto& handle : handles) {
        if (!handle.Loaded()) {
            return false;
        }
        auto* texture = static_cast<Material::TextureHandle*>(handle->PassByIndex(0).SamplerByIndex(0).Source());
        if (!texture->Loaded()) {
            return false;
        }
    }
    return true;
}

void MaterialsOneAfterAnother(benchmark::State& state) {
    scene();
    ThreadPool pool(1);
    for (auto _ : state) {
        state.PauseTiming();
        auto caches = std::make_unique<Caches>(&pool);
        state.ResumeTiming();
        for (int i = 0; i < MaterialCount; ++i) {
            caches->materials.LoadImmediate(benchFile("Mat", i, ".mat.bin"));
        }
        state.PauseTiming();
        caches.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(MaterialsOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

void MaterialsThroughThePool(benchmark::State& state) {
    scene();
    ThreadPool pool(static_cast<uint32_t>(state.range(0)));
    pool.Startup();
    for (auto _ : state) {
        state.PauseTiming();
        auto caches = std::make_unique<Caches>(&pool);
        std::vector<MaterialCache::Handle> handles;
        state.ResumeTiming();
        for (int i = 0; i < MaterialCount; ++i) {
            handles.push_back(caches->materials.Load(benchFile("Mat", i, ".mat.bin")));
        }
        // Seams on this thread until every material and its texture is published.
        while (!allLoaded(handles)) {
            pool.FinishTasks(nullptr);
            std::this_thread::yield();
        }
        state.PauseTiming();
        caches.reset();
        state.ResumeTiming();
    }
    pool.Shutdown();
}
BENCHMARK(MaterialsThroughThePool)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void Skinning64Joints(benchmark::State& state) {
    constexpr unsigned joints = 64;
    Test::SkeletonSpec chain;
    std::vector<Test::TrackKeys> tracks;
    for (unsigned j = 0; j < joints; ++j) {
        chain.parents.push_back(int32_t(j) - 1);
        tracks.push_back({{0, 29}, {{0, 0.1f, 0}, {0, 0.1f, 0}}, {{0, 0, 0, 1}, {0, 0, 0.1305f, 0.9914f}}, {}});
    }
    Model model(nullptr, nullptr);
    Test::LoadModelImage(model, Test::MakeModelImage({chain}, {{"Bend", 0, 30, 30, tracks}}));
    AnimationController* controller = nullptr;
    model.CreateAnimationController(controller);
    ClipInstance* clip = nullptr;
    controller->CreateClipInstance(clip, "Bend", 0);
    clip->Play(true);
    std::vector<char> skinBytes(sizeof(SkinData) + joints * sizeof(SkinEntryData));
    auto* skin = reinterpret_cast<SkinData*>(skinBytes.data());
    auto* entries = reinterpret_cast<SkinEntryData*>(skinBytes.data() + sizeof(SkinData));
    for (unsigned j = 0; j < joints; ++j) {
        entries[j].joint = j;
        entries[j].bind = Matrix::Translation(0, -0.1f * float(j), 0);
    }
    skin->entryCount = joints;
    skin->entries.Set(entries);
    std::vector<uint8_t> block(128 + joints * 64);
    const Matrix world = Matrix::Translation(1, 2, 3);
    for (auto _ : state) {
        controller->Update(1.0f / 60.0f);
        Model::WriteSkinning(block.data(), unsigned(block.size()), Matrix(), world,
                             controller->JointMatrices(0).data(), joints, skin);
        benchmark::DoNotOptimize(block.data());
    }
    model.DestroyAnimationController(controller);
}
BENCHMARK(Skinning64Joints)->Unit(benchmark::kMicrosecond);

}  // namespace
