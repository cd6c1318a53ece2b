// The hand-over between the update thread, which decides what is drawn, and the main
// thread, which draws it. The queue has several sides (the Game makes two): during a frame
// the update thread adds render objects for registered cameras to the fill side; at the
// frame handshake SwapQueue makes that side the read side and empties the next one for
// filling; Draw then draws the read side, camera by camera in priority order, while the
// update thread already fills the other side. Each side has a 5 MiB bump allocator for the
// per-frame data its objects point at; it is emptied when the side is filled again, so that
// data lives until the side has been drawn.
//
// Objects are drawn in the order of a 64-bit key: layer, then opaque before transparent,
// opaque grouped by material and front to back, transparent back to front. Each run of one
// material is drawn once per pass, with the pass bound once around the run.
//
// Threads: AddRenderObject, Allocator and ActiveQueue on the update thread (fill side only);
// Draw on the main thread (read side and cameras only); SwapQueue and the camera table's
// changes on the main thread while the update thread waits at the handshake. No locks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/templates/SlotPool.h"
#include "engine/foundation/templates/StackAlloc.h"
#include "engine/graphics/render/RenderObject.h"

namespace Talvek {

class Camera;
class GraphicsSystem;

class RenderQueue {
public:
    static constexpr uint32_t ALLOCATOR_SIZE = 5242880;
    static constexpr uint32_t NoCamera = 0xFFFFFFFFu;
    using FrameAllocator = StackAlloc<ALLOCATOR_SIZE>;

    // The objects queued for one camera on one side, as indices into the side's objects.
    struct CameraQueue {
        bool active = false;
        std::vector<unsigned> objects;
    };

    RenderQueue(GraphicsSystem* graphics, unsigned sides);
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    [[nodiscard]] bool Startup() { return true; }
    void Begin() {}
    void End() {}
    void Shutdown() {}

    // Gives the camera the lowest free id (a new one past the table when none is free) and
    // an empty, active queue on every side; it draws in the order of its priority, cameras of
    // equal priority in the order they were registered.
    unsigned RegisterCamera(Talvek::Camera* camera);
    // Frees the id and drops its queued objects; an id out of range or free is ignored.
    void UnregisterCamera(unsigned id);
    void ClearCameras();
    // The camera registered under the id, or null when the id is free or out of range.
    Talvek::Camera* Camera(unsigned id) const;
    // True when the id names a registered camera.
    bool CameraInUse(unsigned id) const { return cameras_.IsUsed(id); }
    // Registered camera ids in drawing order, as sorted by the last Draw.
    const std::vector<unsigned>& CamerasOrdered() const { return ordered_; }
    // Sorts the camera ids by priority (equal priorities in registration order).
    void SortCameras();
    unsigned MainCamera() const { return mainCamera_; }
    void MainCamera(unsigned id) { mainCamera_ = id; }
    unsigned UICamera() const { return uiCamera_; }
    void UICamera(unsigned id) { uiCamera_ = id; }

    // Copies the object onto the fill side for the camera, with its camera id and sort key;
    // an id that is not registered drops the object silently.
    void AddRenderObject(const RenderObject& object, unsigned cameraId);
    // The fill side's per-frame allocator; a refused block is null and must not be written.
    FrameAllocator& Allocator() { return *sides_[fill_].allocator; }
    std::vector<CameraQueue>& ActiveQueue() { return sides_[fill_].queues; }
    // The objects queued on the fill side (all cameras), in the order added.
    const std::vector<RenderObject>& FillObjects() const { return sides_[fill_].objects; }

    // Draws the read side: per camera, Set, the sorted objects run by run (a run is one
    // material within one layer) and pass by pass, then Unset (main thread).
    void Draw();
    // Draws one camera's objects of the read side as Draw does; an id without a registered
    // camera draws nothing. Callers that work between cameras sort first and walk
    // CamerasOrdered (main thread).
    void DrawCamera(unsigned id);
    // The handshake's sync function: the side just filled is read next, the following side
    // is emptied for filling. The argument is ignored.
    void SwapQueue(void*);

    unsigned ObjectsDrawn() const { return objectsDrawn_; }
    void ObjectsDrawn(unsigned count) { objectsDrawn_ = count; }
    unsigned MemoryUsed() const { return memoryUsed_; }
    unsigned MemoryTotal() const { return memoryTotal_; }
    unsigned SideCount() const { return static_cast<unsigned>(sides_.size()); }
    unsigned FillSide() const { return fill_; }
    unsigned ReadSide() const { return read_; }

    // The sort key of an object: layer (low 3 bits) in bits 63-61, transparency in bit 60,
    // then for opaque objects the material id over the depth code, for transparent ones the
    // depth code of the negated depth over the material id.
    static uint64_t SortKey(unsigned layer, bool transparent, uint32_t materialId, float depth);
    // 30 bits that grow with the distance in front of the camera (15 integer bits that wrap
    // at 32768, 14 fraction bits); points behind the camera give codes just below 2^30.
    static uint32_t DepthCode(float depth);

private:
    struct Side {
        std::vector<RenderObject> objects;
        std::vector<CameraQueue> queues;
        std::unique_ptr<FrameAllocator> allocator;
    };

    void computeSortKey_(RenderObject& object) const;
    void drawCamera_(Talvek::Camera& camera, std::vector<unsigned>& indices, std::vector<RenderObject>& objects);

    GraphicsSystem* graphics_;
    unsigned fill_ = 0;
    unsigned read_ = 0;
    std::vector<Side> sides_;
    SlotPool<Talvek::Camera*> cameras_;
    std::vector<uint64_t> registration_;   // per id: when it was registered, for equal priorities
    uint64_t registrations_ = 0;
    std::vector<unsigned> ordered_;
    unsigned mainCamera_ = 0;
    unsigned uiCamera_ = 0;
    unsigned objectsDrawn_ = 0;
    unsigned memoryUsed_ = 0;
    unsigned memoryTotal_ = 1;
};

}  // namespace Talvek
