// The drawing side the particle renderers share: a dynamic vertex buffer, a static buffer of
// 32-bit indices and the PositionUVColorVertex format, the readiness of a material, the
// camera the renderer faces, and the hand-over of one frame's vertices to the render queue
// (copied into the queue's fill-side allocator on the update thread, drawn from that copy
// on the main thread with one indexed draw per material pass).
// Ownership: the buffers belong to the renderer that holds this object; the queued draw
// refers to it, so the renderer outlives every queue side that may still draw it (the
// particle system is released a handshake after its component is hidden).
// Threads: Create and Destroy where the particle system is initialised, resized or released;
// Queue and the camera on the update thread; the draw on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/device/VertexFormat.h"
#include "engine/graphics/render/RenderObject.h"

namespace Talvek {

class Camera;
class GraphicsSystem;
class IndexBuffer;
class RenderQueue;
class VertexBuffer;

class ParticleBuffers {
public:
    using MaterialHandle = RenderObject::MaterialHandle;
    static constexpr unsigned VERTEX_BYTES = sizeof(PositionUVColorVertex);

    ParticleBuffers() = default;
    ParticleBuffers(const ParticleBuffers&) = delete;
    ParticleBuffers& operator=(const ParticleBuffers&) = delete;

    // Makes the format, a dynamic vertex buffer of vertexBytes and a static index buffer of
    // the indices. Without a graphics system, or with nothing to hold, nothing is made.
    void Create(GraphicsSystem* graphics, unsigned vertexBytes, std::vector<unsigned>& indices);
    // Releases what Create made (nothing happens when it made nothing).
    void Destroy();
    // True while the buffers exist.
    bool Ready() const { return vertexBuffer_ != nullptr && indexBuffer_ != nullptr; }
    unsigned VertexCapacity() const { return vertexCapacity_; }
    unsigned IndexCapacity() const { return indexCapacity_; }

    // Room for vertexCount vertices (and the draw's record) in the queue's fill-side
    // allocator, for the caller to write this frame's vertices straight into; null when the
    // allocator refuses (logged once per renderer): the frame is then not drawn.
    PositionUVColorVertex* Reserve(RenderQueue& queue, unsigned vertexCount);
    // Queues one render object for the queue's main camera drawing the vertices written into
    // the last Reserve's block with indexCount indices; the world matrix is transform,
    // applied by the draw only when local.
    void Queue(RenderQueue& queue, unsigned indexCount, bool local, const Matrix& transform,
               const MaterialHandle& material, uint8_t layer);
    // The live particles of a pool.
    static unsigned LiveCount(const ParticleSystem::Particles& particles);

    // True when the material's slot and the shader program of its first pass are loaded.
    static bool MaterialReady(const MaterialHandle& material);
    // The colour's bytes R, G, B, A from the lowest address up, R, G and B multiplied by A;
    // each channel product clamped to 0..255 before truncation.
    static uint32_t PackColour(const Color& colour);
    // The camera to face: captured while it is still registered with the queue, otherwise the
    // current main camera, which becomes the captured one. Null when there is none.
    static Camera* FacingCamera(Camera*& captured, RenderQueue& queue);

private:
    struct DrawRecord {
        bool local;
        ParticleBuffers* buffers;
        const PositionUVColorVertex* vertices;
        uint32_t vertexCount;
        uint32_t indexCount;
        void draw(RenderObject& object);
    };

    GraphicsSystem* graphics_ = nullptr;
    VertexBuffer* vertexBuffer_ = nullptr;
    IndexBuffer* indexBuffer_ = nullptr;
    VertexFormat* vertexFormat_ = nullptr;
    unsigned vertexCapacity_ = 0;   // bytes
    unsigned indexCapacity_ = 0;    // indices
    DrawRecord* reserved_ = nullptr;   // of the last Reserve, until Queue
    bool warned_ = false;
};

}  // namespace Talvek
