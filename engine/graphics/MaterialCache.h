// The cache of materials (".mat.bin"), with "Materials/Default.mat.bin" as its default. Its
// materials ask the given texture and shader caches for their textures and programs.
// Threads as ResourceCache says; the constructor and destructor run on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/DelegateEx.h"
#include "engine/graphics/ResourceCache.h"

namespace Talvek {

class GraphicsSystem;
class Material;
class MaterialCache;
class ShaderCache;
class TextureCache;

// One material load in flight: the file is read on a worker, the states are made and the
// textures and programs requested in the finish stage.
class MaterialTask {
public:
    void Bind(ResourceCache<Material, MaterialTask>* cache, const std::string& path, uint32_t slot);
    DelegateEx<void*, void> WorkStage() {
        return DelegateEx<void*, void>::FromMethod<MaterialTask, &MaterialTask::load_>(this);
    }
    DelegateEx<void*, void> FinishStage() {
        return DelegateEx<void*, void>::FromMethod<MaterialTask, &MaterialTask::finalize_>(this);
    }

    MaterialCache* cache_ = nullptr;
    std::string path_;
    uint32_t slot_ = 0;
    Material* result_ = nullptr;
    MaterialTask* next_ = nullptr;
    MaterialTask* prev_ = nullptr;

private:
    void load_(void*);
    void finalize_(void*);
};

class MaterialCache : public ResourceCache<Material, MaterialTask> {
public:
    static constexpr const char* DefaultPath = "Materials/Default.mat.bin";

    // Loads the default material at once, its textures and programs through the given caches.
    MaterialCache(ThreadPool* pool, GraphicsSystem* graphics, TextureCache* textures, ShaderCache* shaders);
    ~MaterialCache() override;

    // Both stages on the calling thread (the main thread), the material's textures and
    // programs loaded at once too. A file that fails leaves the default in the slot.
    Handle LoadImmediate(const std::string& path);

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
