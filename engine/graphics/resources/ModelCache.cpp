#include "engine/graphics/resources/ModelCache.h"

#include "engine/foundation/data/DataLocation.h"

namespace Talvek {

ModelCache::ModelCache(ThreadPool* pool, GraphicsSystem* graphics, Talvek::MaterialCache* materials)
    : ResourceCache(pool), graphics_(graphics), materials_(materials) {
    auto* model = NewResource();
    if (model->InitFile(DataLocation(DefaultPath))) {
        (void)model->InitGPUImmediate();   // a default that fails logs itself and draws nothing
    }
    default_ = model;
}

ModelCache::~ModelCache() { delete default_; }

Model* ModelCache::NewResource() const { return new Model(graphics_, materials_); }

ModelCache::Handle ModelCache::LoadImmediate(const std::string& path) {
    return loadWholeNow_(path, [this] { return NewResource(); });
}

void ModelCache::destroyResource_(Model* model) {
    model->Deinit();
    delete model;
}

}  // namespace Talvek
