// The engine's one random generator: the classic linear congruential generator with
// 15-bit results (s = s * 214013 + 2531011, r = (s >> 16) & 0x7FFF), seedable. Math::Random,
// shuffles and the scripts' rand/srand all draw from the shared instance, so one seed
// reproduces a whole run. Drawing is lock-free and safe from any thread.
// Header-only, so the script library draws from it without linking the engine; the shared
// instance is an inline variable with default visibility, so the engine, the game and the
// script library linked into the game all see the one generator.
#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <utility>

namespace Talvek {

class Random {
public:
    // The largest value Next returns.
    static constexpr int MAX = 0x7FFF;

    // A generator in the state a fresh process starts with (seed 1).
    constexpr Random() = default;
    constexpr explicit Random(uint32_t seed) : state_(seed) {}
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    // The generator shared by the whole engine and game.
    static Random& Shared() { return shared_; }

    // Restarts the sequence from a seed.
    void Seed(uint32_t seed) { state_.store(seed, std::memory_order_relaxed); }
    // The next value, 0..MAX.
    int Next() {
        uint32_t state = state_.load(std::memory_order_relaxed);
        uint32_t next = 0;
        do {
            // Unsigned arithmetic: the state wraps modulo 2^32 as the generator intends.
            next = state * 214013u + 2531011u;
        } while (!state_.compare_exchange_weak(state, next, std::memory_order_relaxed));
        return static_cast<int>((next >> 16) & 0x7FFFu);
    }

    // Puts the range in a random order: each element from the second on is swapped with
    // one at or before it, drawn with Next() % (index + 1).
    template <class RandomIt>
    void Shuffle(RandomIt first, RandomIt last) {
        using Difference = typename std::iterator_traits<RandomIt>::difference_type;
        const Difference count = std::distance(first, last);
        for (Difference i = 1; i < count; ++i) {
            using std::swap;
            swap(first[i], first[Next() % (i + 1)]);
        }
    }

private:
    std::atomic<uint32_t> state_{1};

    static Random shared_;
};

// Constant-initialised, so static initialisers anywhere may already draw from it.
inline constinit Random Random::shared_;

}  // namespace Talvek
