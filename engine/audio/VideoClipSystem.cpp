#include "engine/audio/VideoClipSystem.h"

#include <cstring>
#include <new>

#include "engine/audio/VideoClip.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/Texture.h"
#include "engine/graphics/resources/Material.h"
#include "engine/world/GameFactory.h"

namespace Talvek {

using S = VideoClipSystem;

const FixedString S::defaultVideoLocation_;
const FixedString S::defaultMaterialLocation_;
VideoClip* const S::defaultClip_ = nullptr;
Texture* const S::defaultVideoTexture_ = nullptr;
unsigned char* const S::defaultPixelBuffer_ = nullptr;
const S::MaterialHandle S::defaultMaterial_;

namespace {
const SystemRegistrar videoClipRegistrar(S::Id, &S::Create);
}  // namespace

// The attribute order fixes the packed record of concept and world files.
const bool S::attributesRegistered_ = [] {
    RegisterAttribute<S, FixedString, &S::videoLocation_, &defaultVideoLocation_>("VideoLocation");
    RegisterAttribute<S, FixedString, &S::materialLocation_, &defaultMaterialLocation_>("MaterialLocation");
    return true;
}();

EntitySystem* S::Create() { return new VideoClipSystem; }

bool S::Init() {
    RegisterColumn<&defaultClip_>(clip_);
    RegisterColumn<&defaultMaterial_>(material_);
    RegisterColumn<&defaultVideoLocation_>(videoLocation_);
    RegisterColumn<&defaultMaterialLocation_>(materialLocation_);
    RegisterColumn<&defaultVideoTexture_>(videoTexture_);
    RegisterColumn<&defaultPixelBuffer_>(pixelBuffer_);
    RegisterColumn<nullptr>(unbindableLogged_);
    return PostInit();
}

bool S::PostInit() {
    RegisterUpdate(3, DelegateEx<float, void>::FromMethod<VideoClipSystem, &VideoClipSystem::Update>(this));
    return true;
}

GraphicsSystem* S::graphics_() const {
    const GameFactory* factory = World() != nullptr ? World()->FactoryPtr() : nullptr;
    return factory != nullptr ? factory->GraphicsSystem() : nullptr;
}

MaterialCache* S::materials_() const {
    const GameFactory* factory = World() != nullptr ? World()->FactoryPtr() : nullptr;
    return factory != nullptr ? factory->MaterialCache() : nullptr;
}

void S::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    auto* clip = new VideoClip;
    clip_[i] = clip;
    const std::string video = videoLocation_[i].Str();
    if (!clip->Load(video)) {
        return;   // logged by the clip
    }
    GraphicsSystem* graphics = graphics_();
    MaterialCache* materials = materials_();
    if (graphics == nullptr || materials == nullptr) {
        Log::Error("video \"%s\": the world has no graphics system or material cache to show it", video.c_str());
        return;
    }
    Texture* texture = nullptr;
    graphics->CreateTexture(texture);
    const Vector2 size(static_cast<float>(clip->Width()), static_cast<float>(clip->Height()));
    if (texture == nullptr || !texture->Init(nullptr, size, RGBA8_UNORM, 1, true)) {
        Log::Error("video \"%s\": no %ux%u texture for its pictures", video.c_str(), clip->Width(), clip->Height());
        if (texture != nullptr) {
            graphics->DestroyTexture(texture);
        }
        return;
    }
    material_[i] = materials->Load(materialLocation_[i].Str());
    videoTexture_[i] = texture;
    pixelBuffer_[i] = new unsigned char[static_cast<size_t>(clip->Width()) * clip->Height() * 4]();
    clip->Play();
}

void S::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    delete[] pixelBuffer_[i];
    pixelBuffer_[i] = nullptr;
    if (Texture* texture = videoTexture_[i]) {
        // Only a binding this component made is cleared: the material is shared, and until it
        // has loaded its slot shows the cache's default, which is never bound.
        if (Material* material = material_[i].Loaded() ? material_[i].Get() : nullptr) {
            if (material->PassCount() > 0 && !material->PassByIndex(0).Samplers().empty()) {
                Material::Sampler& sampler = material->PassByIndex(0).SamplerByIndex(0);
                if (sampler.Source() == texture) {
                    sampler.ClearTexture();
                }
            }
        }
        texture->Deinit();
        if (GraphicsSystem* graphics = graphics_()) {
            graphics->DestroyTexture(videoTexture_[i]);
        } else {
            delete texture;
        }
        videoTexture_[i] = nullptr;
    }
    if (VideoClip* clip = clip_[i]) {
        clip->Unload();
        delete clip;
        clip_[i] = nullptr;
    }
    material_[i] = defaultMaterial_;
}

void S::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // A clip that did not load has no texture: nothing to decode or show.
        if (clip_[i] == nullptr || videoTexture_[i] == nullptr) {
            continue;
        }
        clip_[i]->Update(dt);
        if (material_[i].Loaded()) {
            queueUpload_(ComponentHandle(i));
        }
    }
}

void S::queueUpload_(unsigned* component) {
    SyncPoint* sync = World()->FactoryPtr() != nullptr ? World()->Factory().SyncPoint() : nullptr;
    if (sync == nullptr) {
        // Without a handshake (a world driven by hand on one thread) the upload is made at once.
        upload_(component);
        return;
    }
    void* memory = sync->FrameAllocator().Allocate(sizeof(VideoClipHandle));
    if (memory == nullptr) {
        // A full frame allocator costs this frame's picture; the next update queues another.
        return;
    }
    auto* handle = new (memory) VideoClipHandle(this, component);
    sync->AddDeferredCall(SyncPoint::Function::FromMethod<VideoClipHandle, &VideoClipHandle::upload_>(handle),
                          nullptr, 0);
}

void S::CopyPicture(unsigned char* destination, unsigned pitch, const unsigned char* picture, unsigned width,
                    unsigned height) {
    const size_t row = static_cast<size_t>(width) * 4;
    if (pitch == row) {
        std::memcpy(destination, picture, row * height);
        return;
    }
    for (unsigned y = 0; y < height; ++y) {
        std::memcpy(destination + static_cast<size_t>(y) * pitch, picture + y * row, row);
    }
}

void S::upload_(unsigned* component) {
    const unsigned i = *component;
    VideoClip* clip = clip_[i];
    Texture* texture = videoTexture_[i];
    unsigned char* buffer = pixelBuffer_[i];
    if (clip == nullptr || texture == nullptr || buffer == nullptr) {
        return;   // deinitialised since the call was queued
    }
    clip->ExtractFrame(buffer);
    unsigned char* data = nullptr;
    unsigned pitch = 0;
    texture->Map(data, pitch);
    if (data != nullptr) {
        if (pitch >= clip->Width() * 4) {
            CopyPicture(data, pitch, buffer, clip->Width(), clip->Height());
        }
        texture->Unmap();
    }
    Material* material = material_[i].Loaded() ? material_[i].Get() : nullptr;
    if (material == nullptr) {
        return;
    }
    if (material->PassCount() == 0 || material->PassByIndex(0).Samplers().empty()) {
        if (unbindableLogged_[i] == 0) {
            unbindableLogged_[i] = 1;
            Log::Warning("video \"%s\": material \"%s\" has no sampler in its first pass to show it",
                         videoLocation_[i].Str().c_str(), materialLocation_[i].Str().c_str());
        }
        return;
    }
    Material::Sampler& sampler = material->PassByIndex(0).SamplerByIndex(0);
    if (sampler.Source() != texture) {
        sampler.Texture(texture);
    }
}

}  // namespace Talvek
