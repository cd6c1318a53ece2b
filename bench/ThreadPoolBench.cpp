// The pool's own cost, 8 workers against 1 in one run: 100,000 tiny jobs (the hand-over
// itself), and 10,000 jobs of about 10 microseconds of work each (what the hand-over leaves
// of the workers' speed-up), beside the same work on plain threads. The main thread queues
// all jobs, then runs finish stages until every job is back.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/foundation/threads/ThreadPool.h"

namespace {

using Stage = Talvek::DelegateEx<void*, void>;

// A job of next to no work on its own record: what is measured is the hand-over.
struct SmallJob {
    long worked = 0;
    long* finished = nullptr;
    void Work(void*) { ++worked; }
    void Finish(void*) { ++*finished; }
};

// Steps of a dependent integer chain: its time does not depend on memory or on other threads.
uint64_t spin(uint64_t steps) {
    uint64_t x = 88172645463325252ull;
    for (uint64_t i = 0; i < steps; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

// The steps that take about 10 microseconds on this machine, measured once on this thread.
uint64_t tenMicrosecondSteps() {
    static const uint64_t steps = [] {
        constexpr uint64_t trial = 1u << 22;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(spin(trial));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return uint64_t(double(trial) * 10e-6 / seconds);
    }();
    return steps;
}

struct TenMicrosecondJob {
    uint64_t steps = 0;
    std::atomic<uint64_t> sink{0};
    long finished = 0;
    void Work(void*) { sink.fetch_xor(spin(steps), std::memory_order_relaxed); }
    void Finish(void*) { ++finished; }
};

// Queues jobCount jobs of Job per iteration and runs seams until all are finished.
template <class Job>
void runJobs(benchmark::State& state, Job& job, int jobCount) {
    Talvek::ThreadPool pool(static_cast<uint32_t>(state.range(0)));
    pool.Startup();
    const Stage work = Stage::FromMethod<Job, &Job::Work>(&job);
    const Stage finish = Stage::FromMethod<Job, &Job::Finish>(&job);
    for (auto _ : state) {
        const long target = job.finished + jobCount;
        for (int i = 0; i < jobCount; ++i) {
            pool.AddTask(work, finish);
        }
        while (job.finished < target) {
            pool.FinishTasks(nullptr);
            std::this_thread::yield();
        }
    }
    pool.Shutdown();
    state.SetItemsProcessed(state.iterations() * jobCount);
}

void ThreadPoolJobs(benchmark::State& state) {
    constexpr int jobCount = 100000;
    Talvek::ThreadPool pool(static_cast<uint32_t>(state.range(0)));
    pool.Startup();
    std::vector<SmallJob> jobs(jobCount);
    long finished = 0;
    std::vector<Stage> work, finish;
    for (SmallJob& job : jobs) {
        job.finished = &finished;
        work.push_back(Stage::FromMethod<SmallJob, &SmallJob::Work>(&job));
        finish.push_back(Stage::FromMethod<SmallJob, &SmallJob::Finish>(&job));
    }
    for (auto _ : state) {
        const long target = finished + jobCount;
        for (int i = 0; i < jobCount; ++i) {
            pool.AddTask(work[i], finish[i]);
        }
        while (finished < target) {
            pool.FinishTasks(nullptr);
            std::this_thread::yield();
        }
    }
    pool.Shutdown();
    state.SetItemsProcessed(state.iterations() * jobCount);
}
BENCHMARK(ThreadPoolJobs)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ThreadPoolTenMicrosecondJobs(benchmark::State& state) {
    TenMicrosecondJob job;
    job.steps = tenMicrosecondSteps();
    runJobs(state, job, 10000);
}
BENCHMARK(ThreadPoolTenMicrosecondJobs)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ceiling for the case above on this machine at this load: the same 10,000 jobs' work
// split evenly over 8 plain threads, with no pool and no hand-over at all.
void TenMicrosecondWorkOnPlainThreads(benchmark::State& state) {
    const uint64_t steps = tenMicrosecondSteps();
    const int threads = static_cast<int>(state.range(0));
    std::atomic<uint64_t> sink{0};
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (int i = 0; i < 10000 / threads; ++i) {
                    sink.fetch_xor(spin(steps), std::memory_order_relaxed);
                }
            });
        }
        for (std::thread& thread : pool) {
            thread.join();
        }
    }
}
BENCHMARK(TenMicrosecondWorkOnPlainThreads)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
