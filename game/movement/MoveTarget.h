// Helpers the movement actions and systems share: the transform of a named entity, a named
// child, a unit vector that never comes out NaN, and the yaw that faces along a direction.
// The lookups read the world (update thread); the others are pure.
#pragma once

#include <cmath>
#include <string>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"

namespace Quillmoor {

// The transform of the entity of that name in the world of from (empty when there is none).
inline Talvek::TransformHandle NamedTransform(const Talvek::EntityHandle& from, const std::string& name) {
    Talvek::EntityHandle named;
    if (from.GetWorld() != nullptr) {
        from.GetWorld()->EntityByName(named, name);
    }
    Talvek::TransformHandle transform = named.Get<Talvek::TransformHandle>();
    return transform;
}

// The first child of parent, in child order, whose name is exactly name (empty when none is).
inline Talvek::EntityHandle ChildNamed(const Talvek::EntityHandle& parent, const std::string& name) {
    for (unsigned i = 0; i < parent.ChildCount(); ++i) {
        const Talvek::EntityHandle child = parent.Child(i);
        if (child.Name() == name) {
            return child;
        }
    }
    return Talvek::EntityHandle();
}

// v normalised, or fallback when v is (nearly) zero.
inline Talvek::Vector3 UnitOr(const Talvek::Vector3& v, const Talvek::Vector3& fallback) {
    const float squared = v.LengthSquared();
    if (!(squared > Talvek::Math::EPSILON * Talvek::Math::EPSILON)) {
        return fallback;
    }
    return v / std::sqrt(squared);
}

// The yaw in degrees that faces along d about the vertical axis: 0 toward -z, 90 toward +x
// (0 for a zero d).
inline float YawDegreesAlong(const Talvek::Vector3& d) {
    if (d.x == 0.0f && d.z == 0.0f) {
        return 0.0f;   // atan2 of signed zeros would give 180 for a -0
    }
    return Talvek::Radian(std::atan2(d.x, -d.z)).Degrees();
}

}  // namespace Quillmoor
