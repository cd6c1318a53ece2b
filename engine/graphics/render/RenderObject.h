// One queued draw: the camera it is drawn for, the material pass being drawn, the sort key,
// the render layer, the world matrix (its translation is the object's position for depth
// sorting), the material and the callback that issues the draw. A plain record, copied by
// value into the render queue; per-frame data the callback needs lives in the queue's
// fill-side allocator and is reached through the callback's object.
#pragma once

#include <cstdint>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/resources/MaterialCache.h"

namespace Talvek {

struct RenderObject {
    using MaterialHandle = ResourceCache<Material, MaterialTask>::Handle;
    using DrawCallback = DelegateEx<RenderObject&, void>;

    // Resets out to a fresh record, then sets layer, world matrix, material and callback.
    static void Create(RenderObject& out, unsigned char layer, const Matrix& world, const MaterialHandle& material,
                       const DrawCallback& callback) {
        out = RenderObject();
        out.world = world;
        out.layer = layer;
        out.material = material;
        out.callback = callback;
    }

    uint32_t cameraId = 0;   // set by RenderQueue::AddRenderObject
    uint32_t pass = 0;       // set by RenderQueue::Draw before the callback runs
    uint64_t sortKey = 0;    // computed by RenderQueue::AddRenderObject
    uint8_t layer = 0;
    Matrix world;
    MaterialHandle material;
    // Called with the object while its pass is bound; an empty callback draws nothing.
    DrawCallback callback;
};

}  // namespace Talvek
