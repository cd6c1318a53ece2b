// The trail renderer's record of one particle slot: the two edges of the particle's ribbon,
// where the particle was at the previous render, and the inverse of the particle system's
// world matrix when the particle was spawned. Holds trails, so it is never copied or moved.
#pragma once

#include "engine/particles/Trail.h"
#include "engine/foundation/math/Matrix.h"

namespace Talvek {

struct TrailRibbon {
    Trail firstEdge;    // drawn with u = 0
    Trail secondEdge;   // drawn with u = 1
    Vector3 previousPosition;
    Matrix spawnInverse;
};

}  // namespace Talvek
