#include "engine/foundation/math/Vector3.h"

#include <ostream>

namespace Talvek {

const Vector3 Vector3::Zero{0.0f, 0.0f, 0.0f};
const Vector3 Vector3::UnitX{1.0f, 0.0f, 0.0f};
const Vector3 Vector3::UnitY{0.0f, 1.0f, 0.0f};
const Vector3 Vector3::UnitZ{0.0f, 0.0f, 1.0f};

std::ostream& operator<<(std::ostream& out, const Vector3& v) {
    return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

}  // namespace Talvek
