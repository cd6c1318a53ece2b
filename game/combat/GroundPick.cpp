#include "game/combat/GroundPick.h"

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Plane.h"
#include "engine/foundation/math/Ray.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/CameraSystem.h"

namespace Quillmoor {

void PickGroundPoint(Talvek::Vector3& out, const Talvek::Vector2& screen, float height) {
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    if (!camera.Exists()) {
        return;
    }
    const Talvek::Plane ground(Talvek::Vector3(0, height, 0), Talvek::Vector3(0, 1, 0));
    const Talvek::Ray ray = Talvek::Ray::FromProjection(camera.View().Inversed(), camera.Projection(), screen);
    Talvek::Vector3 hit;
    if (ground.Intersect(ray, hit)) {
        out = hit;
    }
}

Talvek::Vector3 UnprojectScreenPoint(const Talvek::Vector2& screen, float depth) {
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    if (!camera.Exists()) {
        return Talvek::Vector3(0, 0, 0);
    }
    const Talvek::Matrix toWorld = (camera.Projection() * camera.View()).Inversed();
    Talvek::Vector4 point(screen.x, screen.y, depth, 1.0f);
    toWorld.Transform(point);
    point.Project();
    return Talvek::Vector3(point.x, point.y, point.z);
}

}  // namespace Quillmoor
