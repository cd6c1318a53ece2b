#include "engine/graphics/render/RenderQueue.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/render/Camera.h"
#include "engine/graphics/resources/Material.h"

namespace Talvek {

namespace {

constexpr uint32_t Low30 = 0x3FFFFFFFu;

}  // namespace

RenderQueue::RenderQueue(GraphicsSystem* graphics, unsigned sides) : graphics_(graphics), sides_(sides) {
    for (Side& side : sides_) {
        side.allocator = std::make_unique<FrameAllocator>();
    }
}

unsigned RenderQueue::RegisterCamera(Talvek::Camera* camera) {
    const unsigned id = cameras_.Acquire(camera).index;
    for (Side& side : sides_) {
        if (side.queues.size() <= id) {
            side.queues.resize(id + 1);
        }
        side.queues[id].active = true;
        side.queues[id].objects.clear();
    }
    if (registration_.size() <= id) {
        registration_.resize(id + 1);
    }
    registration_[id] = registrations_++;
    ordered_.push_back(id);
    return id;
}

void RenderQueue::UnregisterCamera(unsigned id) {
    if (!cameras_.IsUsed(id)) {
        return;
    }
    cameras_.Release(id);
    for (Side& side : sides_) {
        side.queues[id].active = false;
        side.queues[id].objects.clear();
    }
    // Erased in place, so that the others keep their order.
    ordered_.erase(std::find(ordered_.begin(), ordered_.end(), id));
}

void RenderQueue::ClearCameras() {
    cameras_.Clear();
    ordered_.clear();
    for (Side& side : sides_) {
        for (CameraQueue& queue : side.queues) {
            queue.active = false;
            queue.objects.clear();
        }
    }
}

Camera* RenderQueue::Camera(unsigned id) const {
    // By the id's own slot: ids above a freed one stay reachable.
    return cameras_.IsUsed(id) ? cameras_[id] : nullptr;
}

void RenderQueue::SortCameras() {
    std::sort(ordered_.begin(), ordered_.end(), [this](unsigned a, unsigned b) {
        const unsigned pa = cameras_[a]->Priority();
        const unsigned pb = cameras_[b]->Priority();
        return pa != pb ? pa < pb : registration_[a] < registration_[b];
    });
}

uint32_t RenderQueue::DepthCode(float depth) {
    const float a = std::fabs(depth);
    if (!(a < 4294967296.0f)) {
        // Too far (or not a number) for the integer part: the farthest code, which also
        // sorts with the points behind the camera.
        return Low30;
    }
    const uint64_t whole = static_cast<uint64_t>(a);
    const uint32_t i = static_cast<uint32_t>(whole) & 0x7FFFu;
    const uint32_t g = static_cast<uint32_t>((a - static_cast<float>(whole)) * 16383.0f);
    uint32_t q = (i << 14) | g;
    if (depth < 0) {
        q = 0u - q;
    }
    return q & Low30;
}

uint64_t RenderQueue::SortKey(unsigned layer, bool transparent, uint32_t materialId, float depth) {
    const uint64_t key = uint64_t(layer & 7u) << 61;
    const uint64_t id = materialId & Low30;
    if (transparent) {
        return key | (uint64_t(1) << 60) | (uint64_t(DepthCode(-depth)) << 30) | id;
    }
    return key | (id << 30) | DepthCode(depth);
}

void RenderQueue::computeSortKey_(RenderObject& object) const {
    const Material* material = object.material.Get();
    const Talvek::Camera* camera = Camera(object.cameraId);
    const Vector3 p = object.world.Position();
    float depth = 0.0f;
    if (camera != nullptr) {
        const Vector3 e = camera->Position();
        depth = (p - e).Dot(camera->Direction());
    }
    const bool transparent = material != nullptr && material->HasAlphaBlending();
    object.sortKey = SortKey(object.layer, transparent, material != nullptr ? material->Id() : 0, depth);
}

void RenderQueue::AddRenderObject(const RenderObject& object, unsigned cameraId) {
    Side& side = sides_[fill_];
    if (cameraId >= side.queues.size() || !side.queues[cameraId].active) {
        return;
    }
    side.queues[cameraId].objects.push_back(static_cast<unsigned>(side.objects.size()));
    side.objects.push_back(object);
    RenderObject& stored = side.objects.back();
    stored.cameraId = cameraId;
    computeSortKey_(stored);
}

void RenderQueue::Draw() {
    SortCameras();
    objectsDrawn_ = 0;
    for (unsigned id : ordered_) {
        DrawCamera(id);
    }
}

void RenderQueue::DrawCamera(unsigned id) {
    Side& side = sides_[read_];
    if (id >= side.queues.size() || !side.queues[id].active || Camera(id) == nullptr) {
        return;
    }
    drawCamera_(*cameras_[id], side.queues[id].objects, side.objects);
}

void RenderQueue::drawCamera_(Talvek::Camera& camera, std::vector<unsigned>& indices,
                              std::vector<RenderObject>& objects) {
    std::sort(indices.begin(), indices.end(),
              [&objects](unsigned a, unsigned b) { return objects[a].sortKey < objects[b].sortKey; });
    camera.Set();
    size_t begin = 0;
    while (begin < indices.size()) {
        // A run also ends where the layer changes: otherwise the later passes of a material
        // that spans two layers would draw over the next layer's first pass.
        Material* material = objects[indices[begin]].material.Get();
        const uint64_t layerBits = objects[indices[begin]].sortKey >> 61;
        size_t end = begin + 1;
        while (end < indices.size() && objects[indices[end]].material.Get() == material &&
               objects[indices[end]].sortKey >> 61 == layerBits) {
            ++end;
        }
        const unsigned passes = material != nullptr ? material->PassCount() : 0;
        for (unsigned p = 0; p < passes; ++p) {
            const unsigned group = material->MRTGroup(p);
            if (group != camera.ActiveMRTGroup()) {
                camera.BindMRTGroup(group);
            }
            material->Begin(p);
            for (size_t i = begin; i < end; ++i) {
                RenderObject& object = objects[indices[i]];
                object.pass = p;
                if (!object.callback.Empty()) {
                    object.callback(object);
                }
                ++objectsDrawn_;
            }
            material->End(p);
        }
        begin = end;
    }
    camera.Unset();
}

void RenderQueue::SwapQueue(void*) {
    read_ = fill_;
    memoryUsed_ = sides_[read_].allocator->Used();
    memoryTotal_ = ALLOCATOR_SIZE;
    fill_ = (fill_ + 1) % static_cast<unsigned>(sides_.size());
    Side& side = sides_[fill_];
    side.objects.clear();
    for (CameraQueue& queue : side.queues) {
        queue.objects.clear();
    }
    side.allocator->Reset();
}

}  // namespace Talvek
