#include "engine/foundation/math/Quaternion.h"

#include "engine/foundation/math/Matrix.h"

namespace Talvek {

void Quaternion::ToAxisAngle(Vector3& axis, float& angle) const {
    const float half = std::acos(w);
    axis = Vector3(x, y, z) / std::sin(half);
    angle = 2.0f * half;
}

void Quaternion::ConvertToMatrix(Matrix& out) const {
    out = Matrix::RotationQuaternion(AsVector4()).Transposed();
}

}  // namespace Talvek
