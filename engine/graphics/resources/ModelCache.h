// The cache of models (".sbm"), with "Models/Default.sbm" as its default. Its models ask the
// given material cache for their meshes' materials.
// Threads as ResourceCache says; the constructor and destructor run on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/graphics/resources/ResourceCache.h"
#include "engine/graphics/resources/ResourceTask.h"
#include "engine/graphics/resources/Model.h"

namespace Talvek {

class GraphicsSystem;
class MaterialCache;
class ModelCache;

// One model load in flight: the file is read on a worker, the buffers are made and the
// materials requested in the finish stage.
class ModelTask : public ResourceTask<Model, ModelCache, ModelTask, &Model::InitGPUThreaded> {};

class ModelCache : public ResourceCache<Model, ModelTask> {
public:
    static constexpr const char* DefaultPath = "Models/Default.sbm";

    // Loads the default model at once, its materials through the given cache.
    ModelCache(ThreadPool* pool, GraphicsSystem* graphics, MaterialCache* materials);
    ~ModelCache() override;

    // Both stages on the calling thread (the main thread), the meshes' materials loaded at
    // once too. A file that fails leaves the default in the slot.
    Handle LoadImmediate(const std::string& path);

    // A new, empty resource on this cache's dependencies (any thread).
    Model* NewResource() const;
    GraphicsSystem* Graphics() const { return graphics_; }
    Talvek::MaterialCache* MaterialCache() const { return materials_; }

protected:
    void destroyResource_(Model* model) override;

private:
    GraphicsSystem* graphics_;
    Talvek::MaterialCache* materials_;
};

}  // namespace Talvek
