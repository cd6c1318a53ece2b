#include "engine/foundation/templates/HashTable.h"

#include <array>
#include <cmath>

namespace Talvek {

namespace {

constexpr uint32_t PRIME_COUNT = 565;

// Every prime from 2 to 4099, in increasing order, sieved at compile time.
constexpr std::array<uint32_t, PRIME_COUNT> makePrimes() {
    constexpr uint32_t limit = HashUtility::LARGEST_TABLE_PRIME;
    std::array<bool, limit + 1> composite{};
    std::array<uint32_t, PRIME_COUNT> primes{};
    uint32_t found = 0;
    for (uint32_t i = 2; i <= limit; ++i) {
        if (composite[i]) {
            continue;
        }
        primes[found++] = i;
        for (uint32_t j = i * i; j <= limit; j += i) {
            composite[j] = true;
        }
    }
    return primes;
}

constexpr std::array<uint32_t, PRIME_COUNT> PRIMES = makePrimes();
static_assert(PRIMES[PRIME_COUNT - 1] == HashUtility::LARGEST_TABLE_PRIME);
static_assert(PRIMES[PRIME_COUNT - 2] == 4093);

// The first table prime at least n (n at most the largest table prime), by bisection.
uint32_t tablePrimeAtLeast(uint32_t n) {
    uint32_t low = 0;
    uint32_t high = PRIME_COUNT - 1;
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (PRIMES[middle] < n) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return PRIMES[low];
}

bool hasTableDivisor(uint32_t x) {
    const auto root = static_cast<uint32_t>(std::sqrt(static_cast<double>(x)));
    for (uint32_t i = 1; i < PRIME_COUNT && PRIMES[i] <= root; ++i) {
        if (x % PRIMES[i] == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

uint32_t HashUtility::GetNextHighestPrime(uint32_t n) {
    if (n <= 2) {
        return 2;
    }
    if (n % 2 == 0) {
        ++n;
    }
    if (n <= LARGEST_TABLE_PRIME) {
        return tablePrimeAtLeast(n);
    }
    if (n > LARGEST_TABLE_PRIME * LARGEST_TABLE_PRIME) {
        return n;
    }
    uint32_t x = n;
    while (hasTableDivisor(x)) {
        x += 2;
    }
    return x;
}

}  // namespace Talvek
