// The frames the emitter shapes share: a matrix from three axis columns, and the identity
// where the direction a frame is built from has no length.
#pragma once

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"

namespace Talvek::ParticleFrames {

// The matrix whose columns 0, 1, 2 are x, y, z, with no translation.
inline Matrix FromAxes(const Vector3& x, const Vector3& y, const Vector3& z) {
    return Matrix(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, 0, 0, 0, 1);
}

// The frame whose Z axis is the outward direction, X = UnitY x Z normalised and Y = Z x X;
// with keepUp (a horizontal outward direction), Y stays UnitY and X is of unit length as it
// is. The identity when the outward or the X direction has no length, so no NaN reaches a
// velocity.
inline Matrix Outward(const Vector3& outward, bool keepUp) {
    const float length = outward.Length();
    if (!(length > 0.0f)) {
        return Matrix::Identity;
    }
    const Vector3 z = outward / length;
    Vector3 x = Vector3::UnitY.Cross(z);
    if (keepUp) {
        return FromAxes(x, Vector3::UnitY, z);
    }
    const float side = x.Length();
    if (!(side > 0.0f)) {
        return Matrix::Identity;
    }
    x /= side;
    const Vector3 y = keepUp ? Vector3::UnitY : z.Cross(x);
    return FromAxes(x, y, z);
}

}  // namespace Talvek::ParticleFrames
