#include "engine/graphics/resources/MaterialCache.h"

#include "engine/foundation/data/DataLocation.h"
#include "engine/world/MaterialCacheHook.h"

namespace Talvek {

namespace {
// The world's factory hands out the caches a material cache loads with, through this reader.
[[maybe_unused]] const bool hookInstalled = [] {
    MaterialCacheHook::Install([](const MaterialCache& materials) {
        return MaterialCacheHook::Parts{materials.TextureCache(), materials.ShaderCache()};
    });
    return true;
}();
}  // namespace

MaterialCache::MaterialCache(ThreadPool* pool, GraphicsSystem* graphics, Talvek::TextureCache* textures,
                             Talvek::ShaderCache* shaders)
    : ResourceCache(pool), graphics_(graphics), textures_(textures), shaders_(shaders) {
    auto* material = NewResource();
    if (material->InitFile(DataLocation(DefaultPath))) {
        (void)material->InitGPUImmediate();   // a default that fails logs itself and binds nothing
    }
    default_ = material;
}

MaterialCache::~MaterialCache() { delete default_; }

Material* MaterialCache::NewResource() const { return new Material(graphics_, textures_, shaders_); }

MaterialCache::Handle MaterialCache::LoadImmediate(const std::string& path) {
    return loadWholeNow_(path, [this] { return NewResource(); });
}

void MaterialCache::destroyResource_(Material* material) {
    material->Deinit();
    delete material;
}

}  // namespace Talvek
