// A started graphics system with the engine's resource caches over the baked data, plus a
// scratch folder where tests bake materials of their own from YAML text.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/foundation/DataLocation.h"
#include "engine/foundation/ThreadPool.h"
#include "engine/graphics/MaterialCache.h"
#include "engine/graphics/ModelCache.h"
#include "engine/graphics/ShaderCache.h"
#include "engine/graphics/TextureCache.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/TestPaths.h"
#include "tools/bakers/BakeSource.h"
#include "tools/bakers/ImageWriter.h"
#include "tools/bakers/MaterialBaker.h"

namespace Talvek::Test {

class RenderFixture : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        scratch_ = std::filesystem::temp_directory_path() / ("talvek-render-" + std::to_string(getpid()));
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
        const auto source = scratch_ / "Scratch" / (name + ".yml");
        std::ofstream(source) << yaml;
        Bake::BakeSource reader;
        Bake::ImageWriter image;
        EXPECT_TRUE(reader.Open(source.string()));
        EXPECT_TRUE(Bake::BakeMaterial(reader, image));
        std::ofstream(scratch_ / "Scratch" / name, std::ios::binary)
            .write(image.Bytes().data(), std::streamsize(image.Bytes().size()));
        return materials_->LoadImmediate("Scratch/" + name);
    }

    std::filesystem::path scratch_;
    ThreadPool pool_{1};
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<ShaderCache> shaders_;
    std::unique_ptr<MaterialCache> materials_;
    std::unique_ptr<ModelCache> models_;
};

}  // namespace Talvek::Test
