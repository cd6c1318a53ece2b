#include "engine/foundation/math/Ray.h"

#include "engine/foundation/math/Matrix.h"

namespace Talvek {

Ray Ray::FromProjection(const Matrix& viewToWorld, const Matrix& projection,
                        const Vector2& point) {
    // Undo the projection's scale: a view-space direction (vx, vy, 1) lands on the point.
    const float vx = point.x / projection[0][0];
    const float vy = point.y / projection[1][1];
    const Vector3 nearPoint = viewToWorld * Vector3(0.1f * vx, 0.1f * vy, 0.1f);
    const Vector3 farPoint = viewToWorld * Vector3(10.0f * vx, 10.0f * vy, 10.0f);
    return FromPoints(nearPoint, farPoint);
}

}  // namespace Talvek
