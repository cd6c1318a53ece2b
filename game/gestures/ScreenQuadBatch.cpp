/*
 * Draws batches of caller-built quads through one shared vertex buffer and one fixed index buffer.
 * Init creates the GPU objects; Queue copies a batch into the render queue's frame memory and
 * registers a callback, which uploads that copy and draws it when the queue runs. Until Init has
 * run with a graphics system, Queue returns false. Release clears the members at once, while the
 * GPU objects may live on until a deferred call frees them.
 */
#include "game/gestures/ScreenQuadBatch.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/IndexBuffer.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/render/RenderObject.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/graphics/resources/Material.h"

namespace Quillmoor {

using namespace Talvek;

namespace {
constexpr unsigned DXGI_FORMAT_R16_UINT = 57;
constexpr unsigned TRIANGLE_LIST = 4;
}  // namespace

// The pointers to free, copied out of the batch so that a deferred release still has them after
// Release has nulled the members. It holds plain pointers only and needs no destructor.
struct ScreenQuadBatch::Objects {
    GraphicsSystem* graphics;
    VertexFormat* format;
    VertexBuffer* vertexBuffer;
    IndexBuffer* indexBuffer;

    void release(void*) {
        if (vertexBuffer != nullptr) {
            vertexBuffer->Deinit();
            graphics->DestroyVertexBuffer(vertexBuffer);
        }
        if (indexBuffer != nullptr) {
            indexBuffer->Deinit();
            graphics->DestroyIndexBuffer(indexBuffer);
        }
        if (format != nullptr) {
            graphics->DestroyVertexFormat(format);
        }
    }
};

// What one queued draw needs. It carries its own copies of the buffer pointers, so the callback
// never reads the ScreenQuadBatch, whose members may have been cleared by then.
struct ScreenQuadBatch::DrawRecord {
    GraphicsSystem* graphics;
    VertexFormat* format;
    VertexBuffer* vertexBuffer;
    IndexBuffer* indexBuffer;
    PositionUVColorVertex* quads;
    unsigned n;

    void draw(RenderObject& object) {
        // The upload must stay directly before the draw: every batch writes from the buffer's
        // start, so the next upload replaces these vertices. For n = 3, 12 vertices go up and 18
        // indices are drawn.
        vertexBuffer->Data(quads, n * QUAD_BYTES);
        graphics->World(object.world);
        if (Material* material = object.material.Get()) {
            material->Update(object.pass);
        }
        vertexBuffer->Set(sizeof(PositionUVColorVertex));
        indexBuffer->Set(0);
        graphics->DrawIndexed(format, TRIANGLE_LIST, n * 6, 0, 0);
    }
};

void ScreenQuadBatch::Init(GraphicsSystem* graphics, const PositionUVColorVertex* vertices, unsigned vertexCount,
                           unsigned indexQuads) {
    Release(nullptr);
    graphics_ = graphics;
    if (graphics == nullptr) {
        return;
    }
    graphics->CreateVertexFormat(format_);
    PositionUVColorVertex::Format(format_);
    graphics->CreateVertexBuffer(vertexBuffer_);
    graphics->CreateIndexBuffer(indexBuffer_);
    std::vector<uint16_t> indices;
    indices.reserve(size_t(indexQuads) * 6);
    for (unsigned k = 0; k < indexQuads; ++k) {
        // Quad k owns vertices 4k to 4k + 3. For k = 2 the base is 8 and the indices are 8, 9, 10,
        // 10, 11, 8: two triangles sharing the edge 8-10.
        const auto base = static_cast<uint16_t>(4 * k);
        for (uint16_t corner : {0, 1, 2, 2, 3, 0}) {
            indices.push_back(static_cast<uint16_t>(base + corner));
        }
    }
    // Refused buffers are reported by the GPU layer; the batches then draw nothing visible.
    (void)indexBuffer_->Init(indices.data(), unsigned(indices.size() * sizeof(uint16_t)), DXGI_FORMAT_R16_UINT, false);
    (void)vertexBuffer_->Init(const_cast<PositionUVColorVertex*>(vertices),
                              unsigned(vertexCount * sizeof(PositionUVColorVertex)), true);
    // A batch must fit both buffers, so the smaller one sets the limit: 5120 vertices and 7680
    // index quads give min(1280, 7680) = 1280.
    maxQuads_ = std::min(vertexCount / 4, indexQuads);
}

void ScreenQuadBatch::Release(SyncPoint* sync) {
    if (graphics_ != nullptr && (format_ != nullptr || vertexBuffer_ != nullptr || indexBuffer_ != nullptr)) {
        Objects objects{graphics_, format_, vertexBuffer_, indexBuffer_};
        // The record must outlive this call, so it goes into the sync point's frame memory.
        // Without a sync point or memory the objects are freed here instead, so they do not leak.
        void* memory = sync != nullptr ? sync->FrameAllocator().Allocate(sizeof(Objects)) : nullptr;
        if (memory != nullptr) {
            auto* record = new (memory) Objects(objects);
            sync->AddDeferredCall(SyncPoint::Function::FromMethod<Objects, &Objects::release>(record), nullptr, 1);
        } else {
            objects.release(nullptr);
        }
    }
    format_ = nullptr;
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
    maxQuads_ = 0;
}

bool ScreenQuadBatch::Queue(RenderQueue* queue, const MaterialCache::Handle& material,
                            const PositionUVColorVertex* quads, unsigned n, float depth) const {
    // Clamping comes before the zero test, so a batch without buffers, where maxQuads_ is 0, is
    // refused too. It also bounds the copy below and the later upload.
    n = std::min(n, maxQuads_);
    if (queue == nullptr || vertexBuffer_ == nullptr || n == 0) {
        return false;
    }
    void* recordMemory = queue->Allocator().Allocate(sizeof(DrawRecord));
    // The copy is tried only once the record has memory, so the single null test below covers both
    // failures.
    void* copy = recordMemory != nullptr ? queue->Allocator().Allocate(n * QUAD_BYTES) : nullptr;
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, quads, n * QUAD_BYTES);
    auto* record = new (recordMemory)
        DrawRecord{graphics_, format_, vertexBuffer_, indexBuffer_, static_cast<PositionUVColorVertex*>(copy), n};
    RenderObject object;
    // Depth enters through the world matrix, so the same vertices can be queued at different
    // depths unchanged.
    RenderObject::Create(object, LAYER, Matrix::Translation(0.0f, 0.0f, depth), material,
                         RenderObject::DrawCallback::FromMethod<DrawRecord, &DrawRecord::draw>(record));
    queue->AddRenderObject(object, queue->UICamera());
    return true;
}

}  // namespace Quillmoor
