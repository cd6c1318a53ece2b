// Turns screen points of the main camera (normalised device coordinates, x and y from -1 to
// 1) into world points: the ground under a point, and a point at a depth of the view volume.
// Both read the main camera's current matrices. Update thread only.
#pragma once

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"

namespace Quillmoor {

// Where the main camera's ray through the screen point meets the plane y = height. A ray
// parallel to the plane, or no main camera, leaves out as it was: callers set it first.
void PickGroundPoint(Talvek::Vector3& out, const Talvek::Vector2& screen, float height);

// The world point at the screen point and depth (0 the near plane, 1 the far plane) of the
// main camera; the origin without one.
Talvek::Vector3 UnprojectScreenPoint(const Talvek::Vector2& screen, float depth);

}  // namespace Quillmoor
