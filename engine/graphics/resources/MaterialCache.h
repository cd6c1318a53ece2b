// The cache of materials (".mat.bin"), with "Materials/Default.mat.bin" as its default. Its
// materials ask the given texture and shader caches for their textures and programs.
// Threads as ResourceCache says; the constructor and destructor run on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/graphics/resources/ResourceCache.h"
#include "engine/graphics/resources/ResourceTask.h"
#include "engine/graphics/resources/Material.h"

namespace Talvek {

class GraphicsSystem;
class MaterialCache;
class ShaderCache;
class TextureCache;

// One material load in flight: the file is read on a worker, the states are made and the
// textures and programs requested in the finish stage.
class MaterialTask : public ResourceTask<Material, MaterialCache, MaterialTask, &Material::InitGPUThreaded> {};

class MaterialCache : public ResourceCache<Material, MaterialTask> {
public:
    static constexpr const char* DefaultPath = "Materials/Default.mat.bin";

    // Loads the default material at once, its textures and programs through the given caches.
    MaterialCache(ThreadPool* pool, GraphicsSystem* graphics, TextureCache* textures, ShaderCache* shaders);
    ~MaterialCache() override;

    // Both stages on the calling thread (the main thread), the material's textures and
    // programs loaded at once too. A file that fails leaves the default in the slot.
    Handle LoadImmediate(const std::string& path);

    // A new, empty resource on this cache's dependencies (any thread).
    Material* NewResource() const;
    GraphicsSystem* Graphics() const { return graphics_; }
    Talvek::TextureCache* TextureCache() const { return textures_; }
    Talvek::ShaderCache* ShaderCache() const { return shaders_; }

protected:
    void destroyResource_(Material* material) override;

private:
    GraphicsSystem* graphics_;
    Talvek::TextureCache* textures_;
    Talvek::ShaderCache* shaders_;
};

}  // namespace Talvek
