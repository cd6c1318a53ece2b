#include "engine/graphics/render/SimpleCullStrategy.h"

#include "engine/foundation/math/AABB.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"

namespace Talvek {

void SimpleCullStrategy::Cull() {
    Talvek::World* world = World();
    const CameraHandle main = CameraSystem::MainCamera();
    if (world == nullptr || !main.Exists() || main.GraphicsCamera() == nullptr) {
        return;
    }
    const auto& frustum = main.GraphicsCamera()->Frustum();
    auto* transforms = static_cast<TransformSystem*>(world->SystemByType(TransformSystem::Id));
    for (auto it = world->GetEntityIterator(); it.Valid(); ++it) {
        const EntityHandle entity = *it;
        AABB box = entity.BoundingBox();
        unsigned* transform = transforms != nullptr ? entity.ComponentHandle(TransformSystem::Id) : nullptr;
        if (transform != nullptr) {
            box.TransformRigid(TransformHandle(transforms, transform).World());
        }
        if (box.Intersect(frustum)) {
            world->AddVisibleEntity(entity.Handle());
        }
    }
}

}  // namespace Talvek
