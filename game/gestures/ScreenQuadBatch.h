// The GPU side of screen-space quads that a game object builds itself each frame (the gesture
// ribbon, its sparkles): one vertex format, one dynamic vertex buffer and one static index
// buffer of the quad pattern (4k, 4k+1, 4k+2, 4k+2, 4k+3, 4k), and the queuing of a batch of
// quads for the UI camera. Each queued batch copies its quads into the render queue's frame
// allocator; its draw callback (main thread) writes them to the start of the shared buffer
// right before drawing, so batches never read the owner's own lists.
// Threads: Init, Queue and Release on the update thread; the draw callbacks and the deferred
// release of the GPU objects on the main thread.
#pragma once

#include <cstdint>

#include "engine/graphics/device/VertexFormat.h"
#include "engine/graphics/resources/MaterialCache.h"

namespace Talvek {
class GraphicsSystem;
class IndexBuffer;
class RenderQueue;
class SyncPoint;
class VertexBuffer;
}  // namespace Talvek

namespace Quillmoor {

class ScreenQuadBatch {
public:
    static constexpr unsigned char LAYER = 4;
    static constexpr unsigned QUAD_BYTES = 4 * sizeof(Talvek::PositionUVColorVertex);

    ScreenQuadBatch() = default;
    ScreenQuadBatch(const ScreenQuadBatch&) = delete;
    ScreenQuadBatch& operator=(const ScreenQuadBatch&) = delete;
    // Forgets the GPU objects without touching the graphics system, which may be gone by
    // then: owners call Release while it runs.
    ~ScreenQuadBatch() = default;

    // Makes the format and buffers on the graphics system (nothing without one): a dynamic
    // vertex buffer starting as the given vertices and indices for indexQuads quads
    // (4 * indexQuads must stay within 16 bits). Releases earlier objects first.
    void Init(Talvek::GraphicsSystem* graphics, const Talvek::PositionUVColorVertex* vertices, unsigned vertexCount,
              unsigned indexQuads);
    // Frees the GPU objects: through a call deferred past the frame being drawn when a sync
    // point is given (queued batches may still use them), else at once.
    void Release(Talvek::SyncPoint* sync);
    // Queues n quads at depth with the material for the UI camera; false (the batch is
    // skipped this frame) when there is no queue or buffer, or the queue's frame allocator
    // cannot hold the copy. Quads beyond the vertex buffer's size are left out.
    bool Queue(Talvek::RenderQueue* queue, const Talvek::MaterialCache::Handle& material,
               const Talvek::PositionUVColorVertex* quads, unsigned n, float depth) const;

    bool Ready() const { return vertexBuffer_ != nullptr; }

private:
    struct Objects;
    struct DrawRecord;

    Talvek::GraphicsSystem* graphics_ = nullptr;
    Talvek::VertexFormat* format_ = nullptr;
    Talvek::VertexBuffer* vertexBuffer_ = nullptr;
    Talvek::IndexBuffer* indexBuffer_ = nullptr;
    unsigned maxQuads_ = 0;
};

}  // namespace Quillmoor
