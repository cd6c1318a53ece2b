// The cache of textures (DDS through the engine's reader, other images through the image
// loader), with "Textures/DefaultTexture.dds" as its default.
// Threads as ResourceCache says; the constructor and destructor run on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/graphics/resources/ResourceCache.h"

namespace Talvek {

class GraphicsSystem;
class Image;
class Texture;
class TextureCache;

// One texture load in flight: the image is decoded and the texture made from it on a worker
// (the device creates objects on any thread), so the finish stage on the main thread only
// publishes it. A texture the device refuses is not published.
class TextureTask {
public:
    void Bind(ResourceCache<Texture, TextureTask>* cache, const std::string& path, uint32_t slot);
    DelegateEx<void*, void> WorkStage() {
        return DelegateEx<void*, void>::FromMethod<TextureTask, &TextureTask::EntryPoint>(this);
    }
    DelegateEx<void*, void> FinishStage() {
        return DelegateEx<void*, void>::FromMethod<TextureTask, &TextureTask::Finalize>(this);
    }
    void EntryPoint(void*);
    void Finalize(void*);

    Image* image_ = nullptr;
    bool succeeded_ = false;
    Texture* texture_ = nullptr;
    TextureCache* cache_ = nullptr;
    std::string path_;
    uint32_t slot_ = 0;
    TextureTask* next_ = nullptr;
    TextureTask* prev_ = nullptr;
};

class TextureCache : public ResourceCache<Texture, TextureTask> {
public:
    static constexpr const char* DefaultPath = "Textures/DefaultTexture.dds";

    // Loads the default texture at once (a missing default file leaves it empty).
    TextureCache(ThreadPool* pool, GraphicsSystem* graphics);
    ~TextureCache() override;

    GraphicsSystem* Graphics() const { return graphics_; }

protected:
    void destroyResource_(Texture* texture) override;

private:
    GraphicsSystem* graphics_;
};

}  // namespace Talvek
