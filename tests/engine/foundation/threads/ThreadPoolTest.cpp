#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/threads/Semaphore.h"
#include "engine/foundation/threads/ThreadPool.h"
#include "tests/support/ThreadState.h"

namespace Talvek {
namespace {

using Stage = DelegateEx<void*, void>;

// One job's record: how often each stage ran, and on which thread the finish stage ran.
struct CountedJob {
    std::atomic<int> worked{0};
    int finished = 0;
    std::thread::id finishThread;
    int busyMicroseconds = 0;  // how long the work stage keeps its worker busy
    void Work(void*) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(busyMicroseconds);
        while (std::chrono::steady_clock::now() < end) {
        }
        worked.fetch_add(1, std::memory_order_relaxed);
    }
    void Finish(void*) {
        ++finished;
        finishThread = std::this_thread::get_id();
    }
    void AddTo(ThreadPool& pool) {
        pool.AddTask(Stage::FromMethod<CountedJob, &CountedJob::Work>(this),
                     Stage::FromMethod<CountedJob, &CountedJob::Finish>(this));
    }
};

// The stages that ran, in order; written by the worker and the main thread.
struct StageLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
};

// A job that records its stages in a shared log; with a gate it tells that it started and
// waits for the gate to open.
struct LoggedJob {
    std::string name;
    StageLog* log;
    Semaphore* gate = nullptr;
    Semaphore started{0, 1};
    void Work(void*) {
        if (gate != nullptr) {
            started.Release();
            gate->Acquire();
        }
        log->Add("work " + name);
    }
    void Finish(void*) { log->Add("finish " + name); }
    void AddTo(ThreadPool& pool) {
        pool.AddTask(Stage::FromMethod<LoggedJob, &LoggedJob::Work>(this),
                     Stage::FromMethod<LoggedJob, &LoggedJob::Finish>(this));
    }
};

// Processor time used by the whole process so far.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Calls FinishTasks until the predicate holds or a minute passes.
template <class Predicate>
bool finishUntil(ThreadPool& pool, Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pool.FinishTasks(nullptr);
        std::this_thread::yield();
    }
    return true;
}

TEST(ThreadPoolTest, NewestQueuedJobRunsFirstAndFinishesInCompletionOrder) {
    StageLog log;
    Semaphore gate(0, 1);
    LoggedJob blocker{"blocker", &log, &gate}, first{"first", &log}, second{"second", &log};
    ThreadPool pool;
    pool.Startup();
    blocker.AddTo(pool);
    blocker.started.Acquire();
    first.AddTo(pool);
    second.AddTo(pool);
    gate.Release();
    ASSERT_TRUE(finishUntil(pool, [&] { return log.Lines().size() == 6; }));
    // Finish stages may interleave with later work stages; each kind keeps its own order.
    std::vector<std::string> works, finishes;
    for (const std::string& line : log.Lines()) {
        (line.rfind("work ", 0) == 0 ? works : finishes).push_back(line);
    }
    EXPECT_EQ(works, (std::vector<std::string>{"work blocker", "work second", "work first"}));
    EXPECT_EQ(finishes, (std::vector<std::string>{"finish blocker", "finish second", "finish first"}));
    pool.Shutdown();
}

TEST(ThreadPoolTest, EveryOneOfTenThousandJobsRunsOnce) {
    // Tiny jobs are taken in runs; every hundredth job of the mixed case is long enough to
    // end a run and send what it had not started back to the queue.
    struct Case {
        uint32_t workers;
        int producers;
        bool mixed;
    };
    for (const Case& c : {Case{1, 1, false}, Case{8, 1, false}, Case{8, 4, false}, Case{8, 4, true}, Case{1, 4, true}}) {
        constexpr int JOB_COUNT = 10000;
        auto jobs = std::make_unique<CountedJob[]>(JOB_COUNT);
        if (c.mixed) {
            for (int i = 0; i < JOB_COUNT; i += 100) {
                jobs[i].busyMicroseconds = 200;
            }
        }
        ThreadPool pool(c.workers);
        pool.Startup();
        std::vector<std::thread> producers;
        for (int p = 0; p < c.producers; ++p) {
            producers.emplace_back([&, p] {
                for (int i = p; i < JOB_COUNT; i += c.producers) {
                    jobs[i].AddTo(pool);
                }
            });
        }
        for (std::thread& producer : producers) {
            producer.join();
        }
        int finished = 0;
        const bool allFinished = finishUntil(pool, [&] {
            finished = 0;
            for (int i = 0; i < JOB_COUNT; ++i) {
                finished += jobs[i].finished;
            }
            return finished >= JOB_COUNT;
        });
        pool.Shutdown();
        const std::string where = std::to_string(c.workers) + " workers, " + std::to_string(c.producers) +
                                  " producers" + (c.mixed ? ", mixed" : "");
        EXPECT_TRUE(allFinished) << finished << " of " << JOB_COUNT << " finished with " << where;
        int wrong = 0;
        for (int i = 0; i < JOB_COUNT; ++i) {
            wrong += jobs[i].worked != 1 || jobs[i].finished != 1 || jobs[i].finishThread != std::this_thread::get_id();
        }
        EXPECT_EQ(wrong, 0) << "with " << where;
    }
}

TEST(ThreadPoolTest, IdlePoolSleeps) {
    ThreadPool pool(8);
    pool.Startup();
    CountedJob job;
    job.AddTo(pool);
    ASSERT_TRUE(finishUntil(pool, [&] { return job.finished == 1; }));
    // Real time, on purpose: workers that spun while idle would use 8 x 300 ms of processor
    // time here. The first 20 ms let the last searching worker give up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double before = processSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(processSeconds() - before, 0.05);
    pool.Shutdown();
}

TEST(ThreadPoolTest, ShutdownDropsQueuedJobsAndFinishesTheRunningOne) {
    StageLog log;
    Semaphore gate(0, 1);
    LoggedJob running{"running", &log, &gate}, a{"a", &log}, b{"b", &log}, c{"c", &log};
    ThreadPool pool;
    pool.Startup();
    running.AddTo(pool);
    running.started.Acquire();
    a.AddTo(pool);
    b.AddTo(pool);
    c.AddTo(pool);
    // The running job may only end once Shutdown is waiting for the worker.
    const pid_t main = Talvek::Test::ThisThreadId();
    std::thread opener([&] {
        EXPECT_TRUE(Talvek::Test::AwaitThreadSleeping(main));
        gate.Release();
    });
    pool.Shutdown();
    opener.join();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"work running", "finish running"}));
}

TEST(ThreadPoolTest, ShutdownUnderLoadRunsNoJobTwiceAndFinishesEveryStartedJob) {
    constexpr int JOB_COUNT = 500;
    for (int round = 0; round < 40; ++round) {
        auto jobs = std::make_unique<CountedJob[]>(JOB_COUNT);
        {
            ThreadPool pool(8);
            pool.Startup();
            for (int i = 0; i < JOB_COUNT; ++i) {
                jobs[i].AddTo(pool);
            }
            pool.Shutdown();
        }
        int wrong = 0;
        for (int i = 0; i < JOB_COUNT; ++i) {
            wrong += jobs[i].worked > 1 || jobs[i].finished != jobs[i].worked;
        }
        ASSERT_EQ(wrong, 0) << "round " << round;
    }
}

}  // namespace
}  // namespace Talvek
