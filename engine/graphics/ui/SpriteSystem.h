// The entity system of sprite components (type 9): a unit square centred on its entity,
// stretched, turned and placed by the entity's world transform, textured with one of the
// component's materials and one of its frames, tinted by a diffuse colour and an opacity, and
// always queued for the UI camera. Game code picks the material and the frame; nothing is
// animated here. The corners are transformed while queueing, so every sprite shares one
// four-vertex dynamic buffer, refilled per sprite when drawn.
// Threads: RenderSprite (phase 6), the handle and the columns on the update thread; the
// component hooks on the main thread while the update thread waits; the shared GPU buffers
// only from the queued draws on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/resources/MaterialCache.h"
#include "engine/graphics/device/VertexFormat.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"

namespace Talvek {

class GraphicsSystem;
class IndexBuffer;
class VertexBuffer;
struct RenderObject;

// Texture coordinates of the sprite's corners (-0.5, -0.5), (0.5, -0.5), (0.5, 0.5) and
// (-0.5, 0.5); by default the whole texture, v = 0 at the top.
struct SpriteFrame {
    Vector2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
};

class SpriteSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Sprite;
    // Opacities up to this hide the sprite.
    static constexpr float HIDDEN_OPACITY = 0.0001f;

    static const FixedString defaultMaterialPath_;
    static const Vector3 defaultDiffuse_;
    static const float defaultOpacity_;
    static const uint32_t defaultCurrentMaterial_;
    static const uint32_t defaultCurrentFrame_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Makes the shared vertex format and buffers; false without a graphics system.
    bool PostInit() override;
    // The shared GPU objects go at the next handshake, after the queue side that may still
    // draw sprites of this system has been drawn (at once without a sync point).
    void Deinit() override;
    // Requests MaterialPath as the first material, binds the transform and leaves exactly one
    // frame.
    void AwakeComponent(unsigned* component) override;

    // Phase 6: queues every visible sprite for the UI camera. A sprite without a transform,
    // without a material or with its current material or frame beyond its lists is skipped.
    void RenderSprite(float dt);

    uint8_t RenderLayer() const { return renderLayer_; }

private:
    friend class SpriteHandle;

    struct GpuObjects {
        GraphicsSystem* graphics;
        VertexBuffer* vertexBuffer;
        IndexBuffer* indexBuffer;
        Talvek::VertexFormat* vertexFormat;
        void release(void*);
    };

    struct DrawRecord {
        GraphicsSystem* graphics;
        VertexBuffer* vertexBuffer;
        IndexBuffer* indexBuffer;
        Talvek::VertexFormat* vertexFormat;
        PositionUVColorVertex* vertices;
        void draw(RenderObject& object);
    };

    GraphicsSystem* graphics_() const;
    MaterialCache* materials_() const;
    bool drawable_(unsigned i) const;

    std::vector<FixedString> materialPath_;
    std::vector<std::vector<MaterialCache::Handle>> materialHandle_;
    std::vector<Vector3> diffuse_;
    std::vector<float> opacity_;
    std::vector<uint32_t> currentMaterial_;
    std::vector<uint32_t> currentFrame_;
    std::vector<std::vector<SpriteFrame>> frames_;
    std::vector<TransformHandle> transform_;

    uint8_t renderLayer_ = 4;
    VertexBuffer* vertexBuffer_ = nullptr;
    IndexBuffer* indexBuffer_ = nullptr;
    Talvek::VertexFormat* vertexFormat_ = nullptr;
    std::vector<PositionUVColorVertex> staging_;

    static const bool attributesRegistered_;
};

// A sprite component: the system and the component's stable index pointer. Indices given to
// it must lie within the lists; RemoveMaterial and RemoveFrame ignore one that does not.
class SpriteHandle {
public:
    using SystemType = SpriteSystem;

    SpriteHandle() = default;
    SpriteHandle(SpriteSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }

    // Asks the game's material cache for the material (loaded on the thread pool) and appends
    // its handle; without a material cache nothing is added (logged).
    void AddMaterial(const std::string& path);
    void RemoveMaterial(unsigned index);
    unsigned NumMaterial() const { return static_cast<unsigned>(system_->materialHandle_[*component_].size()); }
    void AddFrame(const SpriteFrame& frame) { system_->frames_[*component_].push_back(frame); }
    void RemoveFrame(unsigned index);
    unsigned NumFrame() const { return static_cast<unsigned>(system_->frames_[*component_].size()); }
    SpriteFrame& GetFrame(unsigned index) { return system_->frames_[*component_][index]; }

    TALVEK_COLUMN_ACCESSORS(FixedString, MaterialPath, materialPath_)
    TALVEK_COLUMN_ACCESSORS(std::vector<MaterialCache::Handle>, MaterialHandle, materialHandle_)
    TALVEK_COLUMN_ACCESSORS(Vector3, Diffuse, diffuse_)
    TALVEK_COLUMN_ACCESSORS(float, Opacity, opacity_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, CurrentMaterial, currentMaterial_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, CurrentFrame, currentFrame_)
    TALVEK_COLUMN_ACCESSORS(std::vector<SpriteFrame>, Frames, frames_)
    TALVEK_COLUMN_ACCESSORS(TransformHandle, Transform, transform_)

private:
    SpriteSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
