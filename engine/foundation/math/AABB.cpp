#include "engine/foundation/math/AABB.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Ray.h"

namespace Talvek {

AABB::AABB(const Vector3& a, const Vector3& b) : min_(a), max_(b) {
    for (int i = 0; i < 3; ++i) {
        if (min_[i] > max_[i]) {
            std::swap(min_[i], max_[i]);
        }
    }
}

AABB& AABB::Join(const AABB& other) {
    for (int i = 0; i < 3; ++i) {
        min_[i] = std::min(min_[i], other.min_[i]);
        max_[i] = std::max(max_[i], other.max_[i]);
    }
    return *this;
}

AABB& AABB::TransformRigid(const Matrix& m) {
    const Vector3 oldMin = min_, oldMax = max_;
    min_ = max_ = m.Position();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float a = m[i][j] * oldMin[j];
            const float b = m[i][j] * oldMax[j];
            min_[i] += std::min(a, b);
            max_[i] += std::max(a, b);
        }
    }
    return *this;
}

bool AABB::Intersect(const AABB& other) const {
    for (int i = 0; i < 3; ++i) {
        if (other.max_[i] < min_[i] || other.min_[i] > max_[i]) {
            return false;
        }
    }
    return true;
}

bool AABB::Intersect(const Ray& ray, Vector3& hit) const {
    const Vector3& position = ray.Position();
    const Vector3& direction = ray.Direction();
    float tmin = 0.0f;
    float tmax = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(direction[i]) < Math::EPSILON) {
            // Parallel to this slab: the ray stays inside it or never enters.
            if (position[i] < min_[i] || position[i] > max_[i]) {
                return false;
            }
            continue;
        }
        float t1 = (min_[i] - position[i]) / direction[i];
        float t2 = (max_[i] - position[i]) / direction[i];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) {
            return false;
        }
    }
    hit = position + direction * tmin;
    return true;
}

bool AABB::Intersect(const Vector4 (&planes)[6]) const {
    for (const Vector4& plane : planes) {
        bool anyInside = false;
        for (int corner = 0; corner < 8 && !anyInside; ++corner) {
            const Vector3 p((corner & 1) ? max_.x : min_.x, (corner & 2) ? max_.y : min_.y,
                            (corner & 4) ? max_.z : min_.z);
            anyInside = plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < 0.0f;
        }
        if (!anyInside) {
            return false;
        }
    }
    return true;
}

bool AABB::Contained(const AABB& other) const {
    return Contained(other.min_) && Contained(other.max_);
}

bool AABB::Contained(const Vector3& p) const {
    for (int i = 0; i < 3; ++i) {
        if (p[i] < min_[i] || p[i] > max_[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace Talvek
