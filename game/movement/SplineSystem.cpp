#include "game/movement/SplineSystem.h"

#include <algorithm>

#include "engine/world/EntityHandle.h"
#include "engine/world/TransformSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar splineRegistrar(SplineSystem::Id, &SplineSystem::Create);
}  // namespace

Talvek::EntitySystem* SplineSystem::Create() { return new SplineSystem; }

bool SplineSystem::Init() {
    RegisterColumn<nullptr>(points_);
    RegisterColumn<nullptr>(knots_);
    return PostInit();
}

void SplineSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    const unsigned count = entity.ChildCount();
    const float d = float(count) - 3.0f;
    knots_[i].push_back(-2.0f / d);
    knots_[i].push_back(-1.0f / d);
    for (unsigned c = 0; c < count; ++c) {
        Talvek::TransformHandle transform = entity.Child(c).Get<Talvek::TransformHandle>();
        if (!transform.Exists()) {
            continue;   // no point, but it keeps its place in the knot numbering
        }
        transform.RecomputeWorld();
        points_[i].push_back(transform.WorldPosition());
        knots_[i].push_back(float(c) / d);
    }
}

Talvek::Vector3 SplineSystem::PointAt(float t, const SplineHandle& spline) {
    const std::vector<Talvek::Vector3>& p = spline.Points();
    const std::vector<float>& k = spline.Knots();
    if (p.empty()) {
        return Talvek::Vector3(0, 0, 0);
    }
    const std::size_t n = p.size();
    if (n < 4 || k.size() < n + 2) {
        return p.front();   // too few points for a segment (and no finite knot spacing)
    }
    t = std::clamp(t, 0.0f, 1.0f);
    std::size_t s = 0;
    while (s + 3 < k.size() - 2 && t > k[s + 3]) {
        ++s;
    }
    s = std::min(s, n - 4);
    Talvek::Vector3 q[4] = {p[s], p[s + 1], p[s + 2], p[s + 3]};
    const float* kn = &k[s];
    // De Boor's recursion for degree 3, in place: level r blends q[j - 1] and q[j] for j from 3
    // down to r over the knots (k[j - 1], k[j + 3 - r]).
    for (int level = 1; level <= 3; ++level) {
        for (int j = 3; j >= level; --j) {
            const float lo = kn[j - 1];
            const float hi = kn[j + 3 - level];
            q[j] = ((hi - t) * q[j - 1] + (t - lo) * q[j]) / (hi - lo);
        }
    }
    return q[3];
}

}  // namespace Quillmoor
