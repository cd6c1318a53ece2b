#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/foundation/Semaphore.h"

namespace Talvek {
namespace {

TEST(SemaphoreTest, ReleasePastMaximumChangesNothing) {
    struct Case {
        uint32_t initial, maximum, releases, expected;
    };
    const Case cases[] = {{1, 1, 2, 1}, {0, 1, 3, 1}, {0, 3, 2, 2}, {0, 3, 5, 3}};
    for (const Case& c : cases) {
        Semaphore semaphore(c.initial, c.maximum);
        for (uint32_t i = 0; i < c.releases; ++i) {
            semaphore.Release();
        }
        EXPECT_EQ(semaphore.Count(), c.expected) << c.initial << "/" << c.maximum << " + " << c.releases;
    }
}

TEST(SemaphoreTest, AcquireWaitsForRelease) {
    Semaphore semaphore(0, 1);
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        semaphore.Acquire();
        acquired = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);
    semaphore.Release();
    waiter.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(semaphore.Count(), 0u);
}

TEST(SemaphoreTest, CountOfOneExcludesOtherThreads) {
    Semaphore lock(1, 1);
    long shared = 0;  // deliberately not atomic: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                ScopedLock scoped(lock);
                ++shared;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared, 80000);
    EXPECT_EQ(lock.Count(), 1u);
}

TEST(SemaphoreTest, WaitAllTakesOneCountOfEach) {
    Semaphore a(1, 1), b(0, 1);
    SemaphoreList list;
    list.AddSemaphore(&a);
    list.AddSemaphore(&b);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b.Release();
    });
    list.WaitAllSemaphore();
    releaser.join();
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(b.Count(), 0u);
}

}  // namespace
}  // namespace Talvek
