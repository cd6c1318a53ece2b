#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

#include "engine/foundation/math/Random.h"

namespace Talvek {
namespace {

TEST(RandomTest, SequenceIsTheClassicFifteenBitGenerator) {
    Random generator;  // a fresh generator starts as if seeded with 1
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) {
        EXPECT_EQ(generator.Next(), value);
    }
    generator.Seed(1);
    EXPECT_EQ(generator.Next(), 41);
    Random seeded(1);
    EXPECT_EQ(seeded.Next(), 41);
}

TEST(RandomTest, ConcurrentDrawsLoseNoStep) {
    constexpr int kThreads = 4;
    constexpr int kDraws = 20000;
    Random shared(12345);
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&shared, &values = drawn[t]] {
            for (int i = 0; i < kDraws; ++i) {
                values.push_back(shared.Next());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Together the threads drew exactly the serial sequence, in some interleaving.
    std::vector<int> all;
    for (const auto& values : drawn) {
        all.insert(all.end(), values.begin(), values.end());
    }
    Random serial(12345);
    std::vector<int> expected(kThreads * kDraws);
    for (int& value : expected) {
        value = serial.Next();
    }
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

TEST(RandomTest, ShuffleIsASeededPermutation) {
    std::vector<int> values(10);
    std::iota(values.begin(), values.end(), 0);
    Random first(7), second(7);
    std::vector<int> a = values, b = values;
    first.Shuffle(a.begin(), a.end());
    second.Shuffle(b.begin(), b.end());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, values);
    std::sort(a.begin(), a.end());
    EXPECT_EQ(a, values);

    std::vector<int> empty;
    first.Shuffle(empty.begin(), empty.end());
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace Talvek
