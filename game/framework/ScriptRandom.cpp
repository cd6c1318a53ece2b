// Routes the script library's rand and srand to the engine's shared generator while the game
// library loads, so scripts, shuffles and Math::Random draw from one sequence.
#include "engine/foundation/math/Random.h"
#include "script/sqstdmath.h"

namespace Quillmoor {

namespace {

SQInteger sharedRandom() { return Talvek::Random::Shared().Next(); }

void sharedSeed(SQUnsignedInteger seed) { Talvek::Random::Shared().Seed(static_cast<uint32_t>(seed)); }

// Runs before GameMain, before any script machine exists.
const bool routed = [] {
    sqstd_setrandomsource(&sharedRandom, &sharedSeed);
    return true;
}();

}  // namespace

}  // namespace Quillmoor
