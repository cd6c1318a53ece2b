// A started graphics system with the engine's resource caches over the baked data, plus a
// scratch folder where tests bake materials of their own from YAML text.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/foundation/threads/ThreadPool.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/resources/ModelCache.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/resources/TextureCache.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "tests/engine/graphics/device/GraphicsFixture.h"
#include "tests/engine/world/ComponentRecord.h"
#include "tests/engine/world/ConceptFixture.h"
#include "tests/support/FreshFolder.h"
#include "tests/support/TestPaths.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/ImageWriter.h"
#include "tools/bakers/MaterialBaker.h"

namespace Talvek::Test {

class RenderFixture : public GraphicsFixture {
protected:
    // The caches' thread pool runs this many workers.
    explicit RenderFixture(uint32_t workers = 1) : pool_(workers) {}

    void SetUp() override {
        GraphicsFixture::SetUp();
        scratch_ = Talvek::Test::FreshFolder("talvek-render");
        std::filesystem::create_directories(scratch_ / "Scratch");
        ASSERT_TRUE(DataLocation::Init());
        ASSERT_TRUE(DataLocation::AddLocation(DataDir()));
        ASSERT_TRUE(DataLocation::AddLocation(scratch_.string()));
        pool_.Startup();
        textures_ = std::make_unique<TextureCache>(&pool_, &graphics_);
        shaders_ = std::make_unique<ShaderCache>(&pool_, &graphics_);
        materials_ = std::make_unique<MaterialCache>(&pool_, &graphics_, textures_.get(), shaders_.get());
        models_ = std::make_unique<ModelCache>(&pool_, &graphics_, materials_.get());
    }

    void TearDown() override {
        pool_.Shutdown();
        models_->UnloadAll();
        materials_->UnloadAll();
        textures_->UnloadAll();
        shaders_->UnloadAll();
        models_.reset();
        materials_.reset();
        textures_.reset();
        shaders_.reset();
        DataLocation::Deinit();
        std::filesystem::remove_all(scratch_);
        GraphicsFixture::TearDown();
    }

    // Bakes the material source into the scratch folder and loads it at once through the
    // material cache ("Scratch/<name>").
    MaterialCache::Handle BakeMaterial(const std::string& name, const std::string& yaml) {
        BakeMaterialFile(name, yaml);
        return materials_->LoadImmediate("Scratch/" + name);
    }
    // Bakes the material source into the scratch folder only ("Scratch/<name>").
    void BakeMaterialFile(const std::string& name, const std::string& yaml) {
        const auto source = scratch_ / "Scratch" / (name + ".yml");
        std::ofstream(source) << yaml;
        Bake::BakeSource reader;
        Bake::ImageWriter image;
        EXPECT_TRUE(reader.Open(source.string()));
        EXPECT_TRUE(Bake::BakeMaterial(reader, image));
        std::ofstream(scratch_ / "Scratch" / name, std::ios::binary)
            .write(image.Bytes().data(), std::streamsize(image.Bytes().size()));
    }

    std::filesystem::path scratch_;
    ThreadPool pool_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<ShaderCache> shaders_;
    std::unique_ptr<MaterialCache> materials_;
    std::unique_ptr<ModelCache> models_;
};

// A world on the render fixture: a factory with the graphics system, a two-sided render
// queue, the material and model caches and a handshake whose deferred calls the test runs
// with Seam().
class RenderWorldFixture : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        queue_ = std::make_unique<RenderQueue>(&graphics_, 2);
        sync_ = std::make_unique<SyncPoint>();
        factory_.RegisterGraphicsSystems(&graphics_, queue_.get(), materials_.get(), models_.get());
        factory_.RegisterThreadingSystems(sync_.get(), &pool_);
        world_.Factory(&factory_);
    }
    void TearDown() override {
        // Copies still queued name components of the world: they run before it goes.
        sync_->FinishDeferredCalls();
        world_.Deinit();
        sync_->FinishDeferredCalls();   // and what the unload itself left for the handshake
        queue_.reset();
        RenderFixture::TearDown();
    }

    // A root entity (or a child of parent) with the given component records.
    EntityHandle Make(const std::string& name, const std::vector<ComponentRecord>& components,
                      unsigned parent = EntityHandle::None) {
        ConceptDesc desc{name, "Test", {}, {}};
        for (const ComponentRecord& record : components) {
            desc.components.push_back({record.Type(), record.Bytes()});
        }
        blocks_.push_back(std::make_unique<ConceptBlock>(desc));
        EntityHandle out;
        world_.CreateEntityImmediate(out, blocks_.back()->Root(), parent);
        return out;
    }
    // One frame of the update thread, then the handshake's deferred calls and the queue swap.
    void Frame(float dt = 0.016f) {
        world_.Update(dt);
        Seam();
    }
    void Seam() {
        sync_->FinishDeferredCalls();
        queue_->SwapQueue(nullptr);
    }

    std::unique_ptr<RenderQueue> queue_;
    std::unique_ptr<SyncPoint> sync_;
    GameFactory factory_;
    World world_{GameFactory::WORLD_PHASES, 32};
    std::vector<std::unique_ptr<ConceptBlock>> blocks_;
};

}  // namespace Talvek::Test
