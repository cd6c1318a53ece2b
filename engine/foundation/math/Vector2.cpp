#include "engine/foundation/math/Vector2.h"

#include <ostream>

namespace Talvek {

const Vector2 Vector2::Zero{0.0f, 0.0f};
const Vector2 Vector2::UnitX{1.0f, 0.0f};
const Vector2 Vector2::UnitY{0.0f, 1.0f};

std::ostream& operator<<(std::ostream& out, const Vector2& v) {
    return out << '(' << v.x << ", " << v.y << ')';
}

}  // namespace Talvek
