// Mutations of baked files for the bounded mutation runs of the loader tests: each call
// applies one to four edits (a flipped bit, a word set to a nearby offset or a boundary value,
// a cut, a random byte), driven by the classic linear congruential steps so every run
// mutates alike. One mutator belongs to one test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Talvek::Test {

class Mutator {
public:
    explicit Mutator(uint32_t seed) : state_(seed) {}

    // A mutated copy of the seed.
    std::string Mutate(const std::string& seed) {
        std::string bytes = seed;
        const unsigned edits = 1 + next_() % 4;
        for (unsigned e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = next_() % bytes.size();
            switch (next_() % 5) {
            case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (next_() % 8))); break;
            case 1: word_(bytes, at & ~std::size_t{3}, next_() % (bytes.size() + 64)); break;
            case 2: word_(bytes, at & ~std::size_t{3}, boundary_()); break;
            case 3: bytes.resize(at); break;
            default: bytes[at] = static_cast<char>(next_()); break;
            }
        }
        return bytes;
    }

private:
    uint32_t next_() {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & 0x7FFF;
    }
    uint32_t boundary_() {
        static const uint32_t values[] = {0, 1, 2, 3, 4, 12, 16, 280, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
        return values[next_() % (sizeof(values) / sizeof(values[0]))];
    }
    static void word_(std::string& bytes, std::size_t at, uint32_t value) {
        if (at + 4 <= bytes.size()) {
            std::memcpy(bytes.data() + at, &value, 4);
        }
    }

    uint32_t state_;
};

}  // namespace Talvek::Test
