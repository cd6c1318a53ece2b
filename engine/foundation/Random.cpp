#include "engine/foundation/Random.h"

namespace Talvek {

// Constant-initialised, so static initialisers of other files may draw from it.
constinit Random Random::shared_;

int Random::Next() {
    uint32_t state = state_.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do {
        // Unsigned arithmetic: the state wraps modulo 2^32 as the generator intends.
        next = state * 214013u + 2531011u;
    } while (!state_.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

}  // namespace Talvek
