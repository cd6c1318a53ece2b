#include "engine/foundation/math/Plane.h"

#include "engine/foundation/math/Ray.h"

namespace Talvek {

const Plane Plane::X{Vector3(0, 0, 0), Vector3(0, 0, 1)};
const Plane Plane::Y{Vector3(0, 0, 0), Vector3(1, 0, 0)};
const Plane Plane::Z{Vector3(0, 0, 0), Vector3(0, 1, 0)};

bool Plane::Intersect(const Ray& ray, Vector3& hit) const {
    const float den = normal_.Dot(ray.Direction());
    if (den > -Math::EPSILON && den < Math::EPSILON) {
        return false;
    }
    const float t = normal_.Dot(point_ - ray.Position()) / den;
    hit = ray.Position() + ray.Direction() * t;
    return true;
}

}  // namespace Talvek
