// The entity system of component type 17: each component plays the video named by
// VideoLocation into a dynamic texture of its own and shows it through the first sampler of
// the first pass of the material named by MaterialLocation, so that every model or sprite
// drawn with that material shows the video. The sound plays through the clip's push stream
// and is the clip's clock.
// Owns each component's clip, texture and pixel buffer (from awake to deinit). Threads: the
// hooks run on the main thread; Update runs in phase 3 on the update thread and hands the
// texture upload to the main thread as a deferred call of the frame handshake, which runs
// while the update thread waits, so the clip's pixels are never read and written at once.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/resources/MaterialCache.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class GraphicsSystem;
class Texture;
class VideoClip;

class VideoClipSystem : public EntitySystem {
public:
    using MaterialHandle = ResourceCache<Material, MaterialTask>::Handle;

    static constexpr unsigned Id = ComponentTypeId::VideoClip;
    // The DXGI number of 8-bit RGBA, the format of the video textures.
    static constexpr unsigned RGBA8_UNORM = 28;

    static const FixedString defaultVideoLocation_;
    static const FixedString defaultMaterialLocation_;
    static VideoClip* const defaultClip_;
    static Texture* const defaultVideoTexture_;
    static unsigned char* const defaultPixelBuffer_;
    static const MaterialHandle defaultMaterial_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Loads the clip; when it plays, asks for the material, makes the texture and the pixel
    // buffer and starts the clip. A clip that does not load leaves the component with its
    // unloaded clip and nothing else (the update skips it).
    void AwakeComponent(unsigned* component) override;
    // Releases what the awake hook made: the pixel buffer, the material's binding to the
    // texture, the texture and the clip.
    void DeinitComponent(unsigned* component) override;
    // Components keep their clip when their entity moves.
    void ReparentComponent(unsigned*) override {}

    // Phase 3: each playing component decodes up to its clock and, once its material has
    // loaded, queues the upload of its newest picture.
    void Update(float dt);

    // Copies `height` rows of `width` × 4 bytes from a packed picture into rows `pitch` bytes
    // apart (one copy when the pitch is the row size).
    static void CopyPicture(unsigned char* destination, unsigned pitch, const unsigned char* picture,
                            unsigned width, unsigned height);

private:
    friend class VideoClipHandle;

    GraphicsSystem* graphics_() const;
    MaterialCache* materials_() const;
    // Main thread: the clip's newest picture into the texture, the texture onto the material.
    void upload_(unsigned* component);
    void queueUpload_(unsigned* component);

    std::vector<VideoClip*> clip_;
    std::vector<MaterialHandle> material_;
    std::vector<FixedString> videoLocation_;
    std::vector<FixedString> materialLocation_;
    std::vector<Texture*> videoTexture_;
    std::vector<unsigned char*> pixelBuffer_;
    std::vector<uint8_t> unbindableLogged_;   // a material with no sampler to bind was reported

    static const bool attributesRegistered_;
};

// A video clip component: the system and the component's stable index pointer. Setters store
// the value only: a new location takes effect at the next awake.
class VideoClipHandle {
public:
    using SystemType = VideoClipSystem;
    using MaterialHandle = VideoClipSystem::MaterialHandle;

    VideoClipHandle() = default;
    VideoClipHandle(VideoClipSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    VideoClipSystem* System() const { return system_; }
    // The entity that owns this component.
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    TALVEK_COLUMN_ACCESSORS(VideoClip*, Clip, clip_)
    TALVEK_COLUMN_ACCESSORS(MaterialHandle, Material, material_)
    TALVEK_COLUMN_ACCESSORS(FixedString, VideoLocation, videoLocation_)
    TALVEK_COLUMN_ACCESSORS(FixedString, MaterialLocation, materialLocation_)
    TALVEK_COLUMN_ACCESSORS(Texture*, VideoTexture, videoTexture_)
    TALVEK_COLUMN_ACCESSORS(unsigned char*, PixelBuffer, pixelBuffer_)

private:
    friend class VideoClipSystem;
    // The deferred upload, called on a copy of the handle kept in the frame allocator.
    void upload_(void*) { system_->upload_(component_); }

    VideoClipSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
