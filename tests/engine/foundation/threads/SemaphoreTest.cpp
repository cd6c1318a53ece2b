#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/foundation/threads/Semaphore.h"
#include "tests/support/ThreadState.h"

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

TEST(SemaphoreTest, TryAcquireTakesOnlyACountThatIsThere) {
    Semaphore semaphore(1, 2);
    EXPECT_TRUE(semaphore.TryAcquire());
    EXPECT_FALSE(semaphore.TryAcquire());
    semaphore.Release();
    semaphore.Release();
    EXPECT_TRUE(semaphore.TryAcquire());
    EXPECT_EQ(semaphore.Count(), 1u);
}

TEST(SemaphoreTest, AcquireWaitsForRelease) {
    Semaphore semaphore(0, 1);
    std::atomic<bool> acquired{false};
    std::atomic<pid_t> waiting{0};
    std::thread waiter([&] {
        waiting = Talvek::Test::ThisThreadId();
        semaphore.Acquire();
        acquired = true;
    });
    while (waiting.load() == 0) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(Talvek::Test::AwaitThreadSleeping(waiting.load())) << "the waiter never blocks";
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
    // Half the threads wait in Acquire, half spin on TryAcquire.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                if (t % 2 == 0) {
                    ScopedLock scoped(lock);
                    ++shared;
                } else {
                    while (!lock.TryAcquire()) {
                    }
                    ++shared;
                    lock.Release();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared, 80000);
    EXPECT_EQ(lock.Count(), 1u);
}

TEST(SemaphoreTest, EveryCountWakesAWaiter) {
    // Eight consumers sleep and wake many times while one producer releases in bursts; a lost
    // wake-up leaves a consumer asleep with counts left over (the test then times out).
    constexpr int CONSUMERS = 8;
    constexpr int PER_CONSUMER = 5000;
    Semaphore counts(0, UINT32_MAX);
    std::atomic<int> taken{0};
    std::vector<std::thread> consumers;
    for (int c = 0; c < CONSUMERS; ++c) {
        consumers.emplace_back([&] {
            for (int i = 0; i < PER_CONSUMER; ++i) {
                counts.Acquire();
                taken.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    for (int i = 0; i < CONSUMERS * PER_CONSUMER; ++i) {
        counts.Release();
        if (i % 1000 == 999) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // let consumers fall asleep
        }
    }
    for (std::thread& consumer : consumers) {
        consumer.join();
    }
    EXPECT_EQ(taken.load(), CONSUMERS * PER_CONSUMER);
    EXPECT_EQ(counts.Count(), 0u);
}

TEST(SemaphoreTest, WaitAllTakesOneCountOfEach) {
    Semaphore a(1, 1), b(0, 1);
    EXPECT_EQ(a.GetHandle(), &a);   // the list waits on the handles, which are the semaphores
    SemaphoreList list;
    list.AddSemaphore(&a);
    list.AddSemaphore(&b);
    const pid_t main = Talvek::Test::ThisThreadId();
    std::thread releaser([&] {
        // Once the list waits for b, holding a or not.
        EXPECT_TRUE(Talvek::Test::AwaitThreadSleeping(main));
        b.Release();
    });
    list.WaitAllSemaphore();
    releaser.join();
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(b.Count(), 0u);
}

}  // namespace
}  // namespace Talvek
