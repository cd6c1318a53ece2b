// A world on the render fixture with a lit camera looking straight down on the origin from
// y = 10 (a G-buffer of four targets and a forward target, the "Lighting" pass in its
// chain), white floors and lights built in code, and one whole frame drawn: the update, the
// seam, the camera's queue and then its chain, whose output the tests read back.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/DeferredShadingSystem.h"
#include "game/presentation/LightManager.h"
#include "tests/engine/graphics/render/RenderFixture.h"
#include "tools/bakers/ModelBaker.h"

namespace Quillmoor::Test {

using Talvek::Test::ComponentRecord;

inline std::vector<Talvek::FixedString> texts(const std::vector<std::string>& values) {
    return std::vector<Talvek::FixedString>(values.begin(), values.end());
}

class LightingFixture : public Talvek::Test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        queue_ = std::make_unique<Talvek::RenderQueue>(&graphics_, 2);
        sync_ = std::make_unique<Talvek::SyncPoint>();
        factory_.RegisterGraphicsSystems(&graphics_, queue_.get(), materials_.get(), models_.get());
        factory_.RegisterThreadingSystems(sync_.get(), &pool_);
        world_.Factory(&factory_);
        LightManager::Instance().Materials(materials_.get());
    }
    void TearDown() override {
        sync_->FinishDeferredCalls();
        world_.Deinit();
        sync_->FinishDeferredCalls();
        queue_.reset();
        LightManager::Instance().Materials(nullptr);
        RenderFixture::TearDown();
    }

    // A root entity with the given component records.
    Talvek::EntityHandle Make(const std::string& name, const std::vector<ComponentRecord>& components) {
        Talvek::Test::ConceptDesc desc{name, "Test", {}, {}};
        for (const ComponentRecord& record : components) {
            desc.components.push_back({record.Type(), record.Bytes()});
        }
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(desc));
        Talvek::EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), Talvek::EntityHandle::None);
        return out;
    }
    // One frame of the update thread, then the handshake's deferred calls and the queue swap.
    // Without finishing loads, what the caches loaded since stays unpublished.
    void Frame(float dt = 0.016f, bool finishLoads = true) {
        world_.Update(dt);
        sync_->FinishDeferredCalls();
        if (finishLoads) {
            pool_.FinishTasks(nullptr);
        }
        queue_->SwapQueue(nullptr);
    }
    // Runs the seam's finish stages until every resource the caches were asked for has
    // loaded (a minute at most; a load that fails holds it that long).
    void WaitForLoads() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(allLoaded(*textures_) && allLoaded(*shaders_) && allLoaded(*materials_) && allLoaded(*models_)) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pool_.FinishTasks(nullptr);
        }
    }
    // Whether every slot shows its own object (a reloaded slot shows the default, its loaded
    // bit kept, until the reload is published).
    template <class Cache>
    static bool allLoaded(const Cache& cache) {
        for (uint32_t slot = 0; slot < cache.SlotCount(); ++slot) {
            if (!cache.Loaded(slot) || cache.Resolve(slot) == cache.Default()) {
                return false;
            }
        }
        return true;
    }

    // The camera: 45 degrees, looking down the -y axis from (0, 10, 0).
    Talvek::EntityHandle makeCamera(bool deferred = true, const std::vector<std::string>& passes = {"Lighting"}) {
        std::vector<ComponentRecord> records{
            ComponentRecord(Talvek::TransformSystem::Id)
                .Set("Position", Talvek::Vector3(0, 10, 0))
                .Set("Rotation", Talvek::Vector3(-90, 0, 0)),
            std::move(ComponentRecord(Talvek::CameraSystem::Id)
                          .Set("IsMainCamera", true)
                          .Set("ClearColors", false)
                          .Set("Far", 100.0f)
                          .SetArray("Target_Name", texts({"albedo", "depth", "normal", "luminance", "forward"}))
                          .SetArray("Target_Format", texts({"RGBA", "R32F", "RGBA", "RGBA", "RGBA"}))
                          .SetArray("Compositor_Name", texts(passes)))};
        if (deferred) {
            records.push_back(ComponentRecord(DeferredShadingSystem::Id).Set("AmbientColor", ambient_));
        }
        return Make("Camera", records);
    }

    // A box of the given size centred at the point, with the material ("Materials/White.mat.bin").
    Talvek::EntityHandle makeBox(const Talvek::Vector3& centre, const Talvek::Vector3& size,
                                 const std::string& name = "Box") {
        return Make(name, {ComponentRecord(Talvek::TransformSystem::Id).Set("Position", centre).Set("Scale", size),
                           ComponentRecord(Talvek::ModelSystem::Id).Set("ModelPath", Talvek::FixedString(WhiteBox()))});
    }
    // A floor whose top face lies at height y.
    Talvek::EntityHandle makeFloor(float y = 0) { return makeBox({0, y - 0.1f, 0}, {40, 0.2f, 40}, "Floor"); }

    // Removes the entity as the world's handshake does.
    void Remove(Talvek::EntityHandle entity) {
        world_.DestroyEntity(entity);
        world_.ProcessQueues();
    }

    // One frame through the camera: its output (the chain's) or its first target.
    Talvek::RenderTarget* DrawFrame(bool finishLoads = true) {
        if (finishLoads) {
            WaitForLoads();
        }
        Frame(0.016f, finishLoads);
        queue_->Draw();
        Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        Talvek::CompositorChain* chain = camera->CompositorChain();
        if (chain == nullptr) {
            return camera->RenderTarget(0, 0);
        }
        chain->Input(camera->RenderTarget(0, 0));
        chain->Render();
        return chain->Output();
    }
    Talvek::Test::Rgba At(Talvek::RenderTarget* target, unsigned x, unsigned y) {
        return Pixel(target->ColorTexture_(), x, y);
    }
    // The pixel where a point of the floor plane (y = 0) lands, and the floor point that
    // pixel's centre shows (the pixels are coarse: tests compute what they expect there).
    struct Sample {
        Talvek::Test::Rgba pixel;
        Talvek::Vector3 point;
    };
    Sample At(Talvek::RenderTarget* target, const Talvek::Vector3& p) {
        unsigned x = 0, y = 0;
        Project(p, x, y);
        const Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        const Talvek::Matrix inverse = (camera->Projection() * camera->View()).Inversed();
        const float u = (x + 0.5f) / Width * 2 - 1, v = 1 - (y + 0.5f) / Height * 2;
        Talvek::Vector4 nearPoint(u, v, 0, 1), farPoint(u, v, 1, 1);
        inverse.Transform(nearPoint);
        inverse.Transform(farPoint);
        const Talvek::Vector3 a(nearPoint.x / nearPoint.w, nearPoint.y / nearPoint.w, nearPoint.z / nearPoint.w);
        const Talvek::Vector3 b(farPoint.x / farPoint.w, farPoint.y / farPoint.w, farPoint.z / farPoint.w);
        const float t = a.y / (a.y - b.y);
        return {At(target, x, y), a + (b - a) * t};
    }
    // The lit value of a white surface: light plus the squared ambient, as 8-bit channels.
    Talvek::Test::Rgba Lit(float r, float g, float b) const {
        const float a = ambient_.r * ambient_.r;
        return {Byte(r + a), Byte(g + a), Byte(b + a), 255};
    }
    // Where a point of the floor plane lands for the camera.
    static void Project(const Talvek::Vector3& p, unsigned& x, unsigned& y) {
        const Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        Talvek::Vector4 clip(p.x, p.y, p.z, 1);
        (camera->Projection() * camera->View()).Transform(clip);
        x = unsigned((clip.x / clip.w + 1) * 0.5f * Width);
        y = unsigned((1 - clip.y / clip.w) * 0.5f * Height);
    }
    // A channel value as the 8-bit target stores it.
    static int Byte(float value) { return int(std::min(1.0f, value) * 255.0f + 0.5f); }

    Talvek::Color ambient_{0.2f, 0.2f, 0.2f, 1};
    std::unique_ptr<Talvek::RenderQueue> queue_;
    std::unique_ptr<Talvek::SyncPoint> sync_;
    Talvek::GameFactory factory_;
    Talvek::World world_{Talvek::GameFactory::WORLD_PHASES, Talvek::ENGINE_SYSTEM_COUNT + Quillmoor::GAME_SYSTEM_COUNT};
    std::vector<std::unique_ptr<Talvek::Test::ConceptBlock>> blocks_;

    // A unit box of the white scene material, baked once into the scratch folder.
    std::string WhiteBox() {
        if (!whiteBoxBaked_) {
            whiteBoxBaked_ = true;
            const auto source = scratch_ / "Scratch" / "WhiteBox.sbm.yml";
            std::ofstream(source) << "Model:\n  Meshes:\n    - Name: Box\n      Shape: Box\n"
                                     "      Size: [1, 1, 1]\n      Material: Materials/White.mat.bin\n";
            Talvek::Bake::BakeSource reader;
            Talvek::Bake::ImageWriter image;
            EXPECT_TRUE(reader.Open(source.string()));
            EXPECT_TRUE(Talvek::Bake::BakeModel(reader, image));
            std::ofstream(scratch_ / "Scratch" / "WhiteBox.sbm", std::ios::binary)
                .write(image.Bytes().data(), std::streamsize(image.Bytes().size()));
        }
        return "Scratch/WhiteBox.sbm";
    }
private:
    bool whiteBoxBaked_ = false;
};

}  // namespace Quillmoor::Test
