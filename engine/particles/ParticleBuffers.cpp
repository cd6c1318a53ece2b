/*
 * Carries one frame's particle vertices from the update step to the draw call. Create makes the
 * device buffers; then, for each frame, Reserve takes queue memory, the caller fills it, and Queue
 * attaches the record to a render object whose callback is DrawRecord::draw. reserved_ links the
 * two calls, so Queue has to follow a successful Reserve on the same object. The draw copies the
 * vertices into the device buffer, limited by the capacities of that moment.
 */
#include "engine/particles/ParticleBuffers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/foundation/core/Log.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/IndexBuffer.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/resources/Material.h"

namespace Talvek {

namespace {
constexpr unsigned TRIANGLE_LIST = 4;

// The clamp comes before the cast because converting an out-of-range float to an unsigned integer
// is undefined. The cast truncates: 0.5 gives 127.5, stored as 127.
uint32_t channel(float value) { return static_cast<uint32_t>(std::clamp(value * 255.0f, 0.0f, 255.0f)); }
}  // namespace

void ParticleBuffers::Create(GraphicsSystem* graphics, unsigned vertexBytes, std::vector<unsigned>& indices) {
    // Releasing first lets Create serve as a rebuild, and an early return below then leaves
    // Ready() false instead of keeping old buffers.
    Destroy();
    if (graphics == nullptr || vertexBytes == 0 || indices.empty()) {
        return;
    }
    // Set before anything is made, because Destroy returns at once while graphics_ is null and the
    // failure path below relies on it.
    graphics_ = graphics;
    graphics->CreateVertexFormat(vertexFormat_);
    PositionUVColorVertex::Format(vertexFormat_);
    graphics->CreateVertexBuffer(vertexBuffer_);
    graphics->CreateIndexBuffer(indexBuffer_);
    if (!vertexBuffer_->Init(nullptr, vertexBytes, true) || !indexBuffer_->Init(indices, false)) {
        Log::Error("particles: no GPU buffers for %u vertex bytes and %zu indices: nothing is drawn", vertexBytes,
                   indices.size());
        Destroy();
        return;
    }
    vertexCapacity_ = vertexBytes;
    indexCapacity_ = static_cast<unsigned>(indices.size());
}

void ParticleBuffers::Destroy() {
    if (graphics_ == nullptr) {
        return;
    }
    if (indexBuffer_ != nullptr) {
        indexBuffer_->Deinit();
        graphics_->DestroyIndexBuffer(indexBuffer_);
    }
    if (vertexBuffer_ != nullptr) {
        vertexBuffer_->Deinit();
        graphics_->DestroyVertexBuffer(vertexBuffer_);
    }
    if (vertexFormat_ != nullptr) {
        graphics_->DestroyVertexFormat(vertexFormat_);
    }
    // Clearing everything makes a second Destroy a no-op and lets a queued draw see through
    // Ready() that the buffers are gone.
    indexBuffer_ = nullptr;
    vertexBuffer_ = nullptr;
    vertexFormat_ = nullptr;
    graphics_ = nullptr;
    vertexCapacity_ = 0;
    indexCapacity_ = 0;
}

bool ParticleBuffers::MaterialReady(const MaterialHandle& material) {
    if (!material.Loaded()) {
        return false;
    }
    const Material* resolved = material.Get();
    // The pass count is tested before Shader(0), so a material without passes counts as not ready.
    return resolved != nullptr && resolved->PassCount() > 0 && resolved->Shader(0).Loaded();
}

uint32_t ParticleBuffers::PackColour(const Color& c) {
    // Colour (1, 0.5, 0) with alpha 0.5 gives products 0.5, 0.25 and 0, hence bytes 127, 63, 0 and
    // alpha 127: 0x7F003F7F. The product is clamped, not the input, so a red of 2 at alpha 0.5
    // still reaches 255.
    return channel(c.r * c.a) | channel(c.g * c.a) << 8 | channel(c.b * c.a) << 16 | channel(c.a) << 24;
}

Camera* ParticleBuffers::FacingCamera(Camera*& captured, RenderQueue& queue) {
    if (captured != nullptr) {
        // A destroyed camera leaves the queue's table: only a registered one is read.
        const unsigned ids = static_cast<unsigned>(queue.ActiveQueue().size());
        for (unsigned id = 0; id < ids; ++id) {
            if (queue.Camera(id) == captured) {
                return captured;
            }
        }
    }
    const CameraHandle main = CameraSystem::MainCamera();
    // captured refers to the caller's own variable, so the replacement is remembered for the next
    // frame.
    captured = main.Exists() ? main.GraphicsCamera() : nullptr;
    return captured;
}

unsigned ParticleBuffers::LiveCount(const ParticleSystem::Particles& particles) {
    unsigned count = 0;
    // Follows the linked list of live slots, so the cost grows with the live particles and not
    // with the pool size; an empty list gives 0.
    for (uint32_t i = particles.firstLive; i != ParticleSystem::None; i = particles.nextLive[i]) {
        ++count;
    }
    return count;
}

PositionUVColorVertex* ParticleBuffers::Reserve(RenderQueue& queue, unsigned vertexCount) {
    // Cleared first so that, after a failed reservation, Queue finds no record and does not queue
    // an earlier one again.
    reserved_ = nullptr;
    void* recordMemory = queue.Allocator().Allocate(sizeof(DrawRecord));
    void* vertices = recordMemory != nullptr ? queue.Allocator().Allocate(vertexCount * VERTEX_BYTES) : nullptr;
    if (vertices == nullptr) {
        if (!warned_) {
            Log::Warning("particles: the render queue's frame memory is full; a particle system is not drawn");
            warned_ = true;
        }
        return nullptr;
    }
    // The record is built in the queue's memory and is never deleted here. Its local flag and
    // index count are placeholders until Queue fills them in.
    reserved_ = new (recordMemory) DrawRecord{false, this, static_cast<PositionUVColorVertex*>(vertices), vertexCount, 0};
    return static_cast<PositionUVColorVertex*>(vertices);
}

void ParticleBuffers::Queue(RenderQueue& queue, unsigned indexCount, bool local, const Matrix& transform,
                            const MaterialHandle& material, uint8_t layer) {
    DrawRecord* record = reserved_;
    // Each reservation can be queued once; a second Queue without a new Reserve does nothing.
    reserved_ = nullptr;
    if (record == nullptr) {
        return;
    }
    record->local = local;
    record->indexCount = indexCount;
    RenderObject object;
    // The callback keeps only the record's address, so the queue's memory must stay intact until
    // the draw has run.
    RenderObject::Create(object, layer, transform, material,
                         RenderObject::DrawCallback::FromMethod<DrawRecord, &DrawRecord::draw>(record));
    queue.AddRenderObject(object, queue.MainCamera());
}

// The buffers may have been rebuilt smaller since the frame was queued (a resize at the
// handshake): the copy and the draw never go past what they hold now.
void ParticleBuffers::DrawRecord::draw(RenderObject& object) {
    if (!buffers->Ready()) {
        return;
    }
    GraphicsSystem* graphics = buffers->graphics_;
    // Positions that are not local are already in world space, and applying the world matrix would
    // transform them twice.
    graphics->World(local ? object.world : Matrix::Identity);
    if (Material* material = object.material.Get()) {
        material->Update(object.pass);
    }
    // If 10 billboard quads were queued (960 bytes, 60 indices) and the buffers now hold 4, this
    // copies 384 bytes and the draw below uses 24 indices.
    const unsigned bytes = std::min(vertexCount * VERTEX_BYTES, buffers->vertexCapacity_);
    // Starts as null so that a Map that leaves it unset is caught below, before the copy.
    void* mapped = nullptr;
    buffers->vertexBuffer_->Map(mapped);
    if (mapped == nullptr) {
        return;
    }
    std::memcpy(mapped, vertices, bytes);
    buffers->vertexBuffer_->Unmap();
    buffers->vertexBuffer_->Set(VERTEX_BYTES);
    buffers->indexBuffer_->Set(0);
    const unsigned indices = std::min(indexCount, buffers->indexCapacity_);
    graphics->DrawIndexed(buffers->vertexFormat_, TRIANGLE_LIST, indices, 0, 0);
}

}  // namespace Talvek
