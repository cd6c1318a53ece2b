#include "engine/graphics/ui/SpriteSystem.h"

#include <cstring>
#include <new>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/IndexBuffer.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/world/GameFactory.h"

namespace Talvek {

const FixedString SpriteSystem::defaultMaterialPath_;
const Vector3 SpriteSystem::defaultDiffuse_(1, 1, 1);
const float SpriteSystem::defaultOpacity_ = 1.0f;
const uint32_t SpriteSystem::defaultCurrentMaterial_ = 0;
const uint32_t SpriteSystem::defaultCurrentFrame_ = 0;

namespace {
const SystemRegistrar spriteRegistrar(SpriteSystem::Id, &SpriteSystem::Create);

constexpr unsigned VERTEX_BYTES = sizeof(PositionUVColorVertex);
constexpr unsigned QUAD_BYTES = 4 * VERTEX_BYTES;
constexpr unsigned DXGI_FORMAT_R16_UINT = 57;
constexpr unsigned TRIANGLE_LIST = 4;
// The corners in frame order, in the sprite's local plane.
constexpr float CORNERS[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
}  // namespace

// The attribute order fixes the packed record (272 bytes) of concept and world files.
const bool SpriteSystem::attributesRegistered_ = [] {
    RegisterAttribute<SpriteSystem, FixedString, &SpriteSystem::materialPath_, &defaultMaterialPath_>("MaterialPath");
    RegisterAttribute<SpriteSystem, Vector3, &SpriteSystem::diffuse_, &defaultDiffuse_>("Diffuse");
    RegisterAttribute<SpriteSystem, float, &SpriteSystem::opacity_, &defaultOpacity_>("Opacity");
    return true;
}();

EntitySystem* SpriteSystem::Create() { return new SpriteSystem; }

GraphicsSystem* SpriteSystem::graphics_() const {
    const GameFactory* factory = FactoryOf(World());
    return factory != nullptr ? factory->GraphicsSystem() : nullptr;
}

MaterialCache* SpriteSystem::materials_() const {
    const GameFactory* factory = FactoryOf(World());
    return factory != nullptr ? factory->MaterialCache() : nullptr;
}

bool SpriteSystem::Init() {
    RegisterColumn<&defaultMaterialPath_>(materialPath_);
    RegisterColumn<nullptr>(materialHandle_);
    RegisterColumn<&defaultDiffuse_>(diffuse_);
    RegisterColumn<&defaultOpacity_>(opacity_);
    RegisterColumn<&defaultCurrentMaterial_>(currentMaterial_);
    RegisterColumn<&defaultCurrentFrame_>(currentFrame_);
    RegisterColumn<nullptr>(frames_);
    RegisterColumn<nullptr>(transform_);
    return PostInit();
}

bool SpriteSystem::PostInit() {
    renderLayer_ = 4;
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
    vertexFormat_ = nullptr;
    GraphicsSystem* graphics = graphics_();
    if (graphics == nullptr) {
        return true;   // a world that is never drawn (a baker's) keeps its sprites as data
    }
    graphics->CreateVertexFormat(vertexFormat_);
    PositionUVColorVertex::Format(vertexFormat_);
    graphics->CreateVertexBuffer(vertexBuffer_);
    graphics->CreateIndexBuffer(indexBuffer_);
    PositionUVColorVertex corner;
    corner.colour = 0xFFFFFFFFu;
    staging_.assign(4, corner);
    uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    // Refused buffers are reported by the GPU layer; sprites then draw nothing.
    (void)indexBuffer_->Init(indices, sizeof(indices), DXGI_FORMAT_R16_UINT, false);
    (void)vertexBuffer_->Init(staging_.data(), QUAD_BYTES, true);
    RegisterUpdate(6, DelegateEx<float, void>::FromMethod<SpriteSystem, &SpriteSystem::RenderSprite>(this));
    return true;
}

// Unloading a world runs at a handshake, right after the queue side filled by its last
// update became the side to draw: the sprites on it still use these buffers.
void SpriteSystem::Deinit() {
    GraphicsSystem* graphics = graphics_();
    if (graphics != nullptr && (vertexBuffer_ != nullptr || indexBuffer_ != nullptr || vertexFormat_ != nullptr)) {
        const GpuObjects objects{graphics, vertexBuffer_, indexBuffer_, vertexFormat_};
        const GameFactory* factory = FactoryOf(World());
        SyncPoint* sync = factory != nullptr ? factory->SyncPoint() : nullptr;
        void* memory = sync != nullptr ? sync->FrameAllocator().Allocate(sizeof(GpuObjects)) : nullptr;
        if (memory != nullptr) {
            auto* record = new (memory) GpuObjects(objects);
            sync->AddDeferredCall(SyncPoint::Function::FromMethod<GpuObjects, &GpuObjects::release>(record), nullptr, 0);
        } else {
            GpuObjects(objects).release(nullptr);
        }
    }
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
    vertexFormat_ = nullptr;
    EntitySystem::Deinit();
}

void SpriteSystem::GpuObjects::release(void*) {
    if (vertexBuffer != nullptr) {
        vertexBuffer->Deinit();
        graphics->DestroyVertexBuffer(vertexBuffer);
    }
    if (indexBuffer != nullptr) {
        indexBuffer->Deinit();
        graphics->DestroyIndexBuffer(indexBuffer);
    }
    if (vertexFormat != nullptr) {
        graphics->DestroyVertexFormat(vertexFormat);
    }
}

void SpriteSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    if (!materialPath_[i].Empty()) {
        SpriteHandle(this, component).AddMaterial(materialPath_[i].Str());
    }
    BindComponent<TransformSystem>(transform_[i], ComponentEntity(i), "sprite", "transform");
    frames_[i].resize(1);
}

// A sprite with nothing to show, or whose indices run past its lists, draws nothing rather
// than reading outside them.
bool SpriteSystem::drawable_(unsigned i) const {
    return opacity_[i] > HIDDEN_OPACITY && transform_[i].Exists() && currentMaterial_[i] < materialHandle_[i].size() &&
           currentFrame_[i] < frames_[i].size();
}

void SpriteSystem::RenderSprite(float) {
    const GameFactory* factory = FactoryOf(World());
    RenderQueue* queue = factory != nullptr ? factory->RenderQueue() : nullptr;
    if (queue == nullptr || vertexBuffer_ == nullptr) {
        return;
    }
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!drawable_(i)) {
            continue;
        }
        void* recordMemory = queue->Allocator().Allocate(sizeof(DrawRecord));
        void* copy = queue->Allocator().Allocate(QUAD_BYTES);
        if (recordMemory == nullptr || copy == nullptr) {
            Log::Warning("sprites: the render queue's frame memory is full; the rest are not drawn");
            return;
        }
        const Matrix& world = transform_[i].World();
        const SpriteFrame& frame = frames_[i][currentFrame_[i]];
        const Vector3& diffuse = diffuse_[i];
        const uint32_t colour = Color(diffuse.x, diffuse.y, diffuse.z, opacity_[i]).ColorU32();
        for (int k = 0; k < 4; ++k) {
            const float x = CORNERS[k][0];
            const float y = CORNERS[k][1];
            PositionUVColorVertex& v = staging_[k];
            v.position = Vector3(world[0][0] * x + world[0][1] * y + world[0][3], world[1][0] * x + world[1][1] * y + world[1][3],
                                 world[2][0] * x + world[2][1] * y + world[2][3]);
            v.uv = frame.uv[k];
            v.colour = colour;
        }
        std::memcpy(copy, staging_.data(), QUAD_BYTES);
        auto* record = new (recordMemory)
            DrawRecord{graphics_(), vertexBuffer_, indexBuffer_, vertexFormat_, static_cast<PositionUVColorVertex*>(copy)};
        Matrix depth;
        depth[2][3] = transform_[i].Position().z;
        RenderObject object;
        RenderObject::Create(object, renderLayer_, depth, materialHandle_[i][currentMaterial_[i]],
                             RenderObject::DrawCallback::FromMethod<DrawRecord, &DrawRecord::draw>(record));
        queue->AddRenderObject(object, queue->UICamera());
    }
}

void SpriteSystem::DrawRecord::draw(RenderObject& object) {
    vertexBuffer->Data(vertices, QUAD_BYTES);
    graphics->World(object.world);
    if (Material* material = object.material.Get()) {
        material->Update(object.pass);
    }
    vertexBuffer->Set(VERTEX_BYTES);
    indexBuffer->Set(0);
    graphics->DrawIndexed(vertexFormat, TRIANGLE_LIST, 6, 0, 0);
}

void SpriteHandle::AddMaterial(const std::string& path) {
    MaterialCache* cache = system_->materials_();
    if (cache == nullptr) {
        Log::Error("sprite: material \"%s\" asked for without a material cache", path.c_str());
        return;
    }
    system_->materialHandle_[*component_].push_back(cache->Load(path));
}

void SpriteHandle::RemoveMaterial(unsigned index) {
    auto& handles = system_->materialHandle_[*component_];
    if (index < handles.size()) {
        handles.erase(handles.begin() + index);
    }
}

void SpriteHandle::RemoveFrame(unsigned index) {
    auto& frames = system_->frames_[*component_];
    if (index < frames.size()) {
        frames.erase(frames.begin() + index);
    }
}

}  // namespace Talvek
