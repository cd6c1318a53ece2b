#include "engine/foundation/templates/SlotPool.h"

#include <vector>

#include <gtest/gtest.h>

namespace Talvek {
namespace {

constexpr uint32_t None = SlotPool<int>::None;

std::vector<uint32_t> usedSlots(const SlotPool<int>& pool) {
    std::vector<uint32_t> slots;
    for (uint32_t s = pool.First(); s != None; s = pool.Next(s)) {
        slots.push_back(s);
    }
    return slots;
}

// The walk from First visits exactly the used slots, ascending, and the count agrees.
void expectConsistent(const SlotPool<int>& pool) {
    std::vector<uint32_t> expected;
    for (uint32_t s = 0; s < pool.Size(); ++s) {
        if (pool.IsUsed(s)) {
            expected.push_back(s);
        }
    }
    EXPECT_EQ(usedSlots(pool), expected);
    EXPECT_EQ(pool.Used(), static_cast<int32_t>(expected.size()));
}

TEST(SlotPoolTest, GrowingAnEmptyPoolAppendsSlotZero) {
    SlotPool<int> pool;
    bool grew = false;
    auto slot = pool.AcquireGrowing(7, grew);
    EXPECT_TRUE(grew);
    EXPECT_EQ(slot.index, 0u);
    EXPECT_EQ(slot.Record(), 7);
    EXPECT_EQ(pool.First(), 0u);
    EXPECT_EQ(pool.Link(0), None);
    EXPECT_EQ(pool.Size(), 1u);
}

TEST(SlotPoolTest, ResizedPoolHandsOutLowestSlotsAndLinksThem) {
    SlotPool<int> pool;
    pool.Resize(100);
    EXPECT_EQ(pool.First(), None);
    EXPECT_EQ(pool.Used(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pool.Acquire(i).index, static_cast<uint32_t>(i));
    }
    EXPECT_EQ(pool.Link(0), 1u);
    EXPECT_EQ(pool.Link(1), 2u);
    EXPECT_EQ(pool.Link(2), None);
    EXPECT_EQ(pool.Link(3), 3u);
    EXPECT_EQ(pool.Link(99), 99u);
    expectConsistent(pool);
}

TEST(SlotPoolTest, ReleasedMiddleSlotIsReusedAndRelinked) {
    SlotPool<int> pool;
    pool.Resize(100);
    for (int i = 0; i < 3; ++i) {
        pool.Acquire(i);
    }
    pool.Release(1);
    EXPECT_EQ(pool.Link(0), 2u);
    EXPECT_EQ(pool.Link(1), 1u);
    EXPECT_EQ(pool.First(), 0u);
    EXPECT_EQ(pool.Acquire(11).index, 1u);
    EXPECT_EQ(usedSlots(pool), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(pool[1], 11);
}

TEST(SlotPoolTest, ReleasingLowestMovesFirstAndReleasingLastEmpties) {
    SlotPool<int> pool;
    pool.Acquire(0);
    pool.Acquire(1);
    pool.Release(0);
    EXPECT_EQ(pool.First(), 1u);
    pool.Release(1);
    EXPECT_EQ(pool.First(), None);
    EXPECT_EQ(pool.Used(), 0);
    // Both freed: the lower comes back first.
    EXPECT_EQ(pool.Acquire(5).index, 0u);
    EXPECT_EQ(pool.Acquire(6).index, 1u);
    expectConsistent(pool);
}

TEST(SlotPoolTest, ReleasingFreeOrOutOfRangeSlotChangesNothing) {
    SlotPool<int> pool;
    pool.Resize(4);
    pool.Acquire(0);
    pool.Acquire(1);
    pool.Release(3);
    pool.Release(4);
    pool.Release(1000);
    pool.Release(1);
    pool.Release(1);   // twice: the second must not count again nor push a duplicate
    EXPECT_EQ(pool.Used(), 1);
    EXPECT_EQ(pool.Acquire(2).index, 1u);
    EXPECT_EQ(pool.Acquire(3).index, 2u);
    EXPECT_EQ(pool.Acquire(4).index, 3u);
    EXPECT_EQ(pool.Acquire(5).index, 4u);   // the pool was full: a new slot at the end
    expectConsistent(pool);
}

TEST(SlotPoolTest, FullPoolDoublesOnGrowingAcquire) {
    SlotPool<int> pool;
    pool.Resize(100);
    bool grew = true;
    for (int i = 0; i < 100; ++i) {
        pool.AcquireGrowing(i, grew);
        EXPECT_FALSE(grew);
    }
    auto slot = pool.AcquireGrowing(100, grew);
    EXPECT_TRUE(grew);
    EXPECT_EQ(pool.Size(), 200u);
    EXPECT_EQ(slot.index, 100u);
    EXPECT_EQ(pool.Link(99), 100u);
    expectConsistent(pool);
}

TEST(SlotPoolTest, MixedAcquireAndReleaseKeepChainAscending) {
    SlotPool<int> pool;
    for (int i = 0; i < 10; ++i) {
        pool.Acquire(i);
    }
    for (uint32_t s : {7u, 2u, 9u, 0u, 5u}) {
        pool.Release(s);
        expectConsistent(pool);
    }
    EXPECT_EQ(pool.Acquire(0).index, 0u);
    EXPECT_EQ(pool.Acquire(0).index, 2u);
    EXPECT_EQ(pool.Acquire(0).index, 5u);
    expectConsistent(pool);
    pool.Clear();
    EXPECT_EQ(pool.First(), None);
    EXPECT_EQ(pool.Acquire(0).index, 0u);
    expectConsistent(pool);
}

}  // namespace
}  // namespace Talvek
