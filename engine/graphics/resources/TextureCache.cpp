#include "engine/graphics/resources/TextureCache.h"

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/Image.h"
#include "engine/graphics/device/Texture.h"

namespace Talvek {

void TextureTask::Bind(ResourceCache<Texture, TextureTask>* cache, const std::string& path, uint32_t slot) {
    cache_ = static_cast<TextureCache*>(cache);
    path_ = path;
    slot_ = slot;
}

void TextureTask::EntryPoint(void*) {
    image_ = new Image();
    succeeded_ = image_->Init(DataLocation(path_), true);
    texture_ = nullptr;
    // Decoding and uploading are the bulk of a texture load: both stay off the main thread.
    if (succeeded_) {
        cache_->Graphics()->CreateTexture(texture_);
        if (!texture_->Init(image_, 0, false)) {
            texture_->Deinit();
            cache_->Graphics()->DestroyTexture(texture_);
        }
    }
    image_->Deinit();
    delete image_;
    image_ = nullptr;
}

void TextureTask::Finalize(void*) {
    if (succeeded_) {
        if (texture_ != nullptr) {
            cache_->Publish(slot_, texture_);
            texture_ = nullptr;
        } else {
            Log::Error("%s: the image loaded but no texture could be made of it", path_.c_str());
        }
    }
    if (image_ != nullptr) {
        image_->Deinit();
        delete image_;
        image_ = nullptr;
    }
    succeeded_ = false;
    cache_->ReturnTask(this);
}

TextureCache::TextureCache(ThreadPool* pool, GraphicsSystem* graphics) : ResourceCache(pool), graphics_(graphics) {
    Texture* texture = nullptr;
    graphics->CreateTexture(texture);
    Image image;
    if (image.Init(DataLocation(DefaultPath), true)) {
        (void)texture->Init(&image, 0, false);   // refused: reported by the GPU layer, binds nothing
    }
    image.Deinit();
    default_ = texture;
}

TextureCache::~TextureCache() {
    if (default_ != nullptr) {
        default_->Deinit();
        graphics_->DestroyTexture(default_);
    }
}

void TextureCache::destroyResource_(Texture* texture) {
    texture->Deinit();
    graphics_->DestroyTexture(texture);
}

}  // namespace Talvek
