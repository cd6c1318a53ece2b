// 100,000 small jobs through the pool's worker and finish stages with 8 workers: the main
// thread queues them all, then runs finish stages until every job is back.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "engine/foundation/threads/ThreadPool.h"

namespace {

constexpr int JOB_COUNT = 100000;

struct SmallJob {
    std::atomic<long> worked{0};
    long finished = 0;
    void Work(void*) { worked.fetch_add(1, std::memory_order_relaxed); }
    void Finish(void*) { ++finished; }
};

void ThreadPoolJobs(benchmark::State& state) {
    using Stage = Talvek::DelegateEx<void*, void>;
    Talvek::ThreadPool pool(static_cast<uint32_t>(state.range(0)));
    pool.Startup();
    SmallJob job;
    const Stage work = Stage::FromMethod<SmallJob, &SmallJob::Work>(&job);
    const Stage finish = Stage::FromMethod<SmallJob, &SmallJob::Finish>(&job);
    for (auto _ : state) {
        const long target = job.finished + JOB_COUNT;
        for (int i = 0; i < JOB_COUNT; ++i) {
            pool.AddTask(work, finish);
        }
        while (job.finished < target) {
            pool.FinishTasks(nullptr);
            std::this_thread::yield();
        }
    }
    pool.Shutdown();
    state.SetItemsProcessed(state.iterations() * JOB_COUNT);
}
BENCHMARK(ThreadPoolJobs)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
