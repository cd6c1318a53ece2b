// The tremble of a moving door's or wall's first child entity: each frame it shakes, the
// child's local x and z become fresh draws in [-0.02, 0.02] of the shared generator and its
// y stays, so the child sits on (near) its parent's vertical axis. Update thread only.
#pragma once

#include "engine/foundation/math/Math.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/TransformSystem.h"

namespace Quillmoor {

class ChildShake {
public:
    static constexpr float Amplitude = 0.02f;

    // The transform of the entity's first child, or an empty handle when it has no child or
    // the child has no Transform.
    static Talvek::TransformHandle FirstChild(const Talvek::EntityHandle& entity) {
        Talvek::TransformHandle child;
        if (entity.ChildCount() > 0) {
            child = entity.Child(0).Get<Talvek::TransformHandle>();
        }
        return child;
    }

    // One frame's shake of child; nothing for an empty handle.
    static void Shake(Talvek::TransformHandle& child) {
        if (!child.Exists()) {
            return;
        }
        const float x = Talvek::Math::Random(-Amplitude, Amplitude);
        const float z = Talvek::Math::Random(-Amplitude, Amplitude);
        child.Position(Talvek::Vector3(x, child.Position().y, z));
    }
};

}  // namespace Quillmoor
