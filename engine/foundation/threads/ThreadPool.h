// Background jobs in two stages: the work stage runs on a pool worker, the finish stage on
// the main thread at the frame seam (FinishTasks, the pool's sync function). Queued jobs are
// taken newest first. Every queued job runs exactly once unless Shutdown drops it first.
// Threads: AddTask from any thread; FinishTasks, Startup and Shutdown on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/foundation/threads/Semaphore.h"
#include "engine/foundation/threads/Thread.h"

namespace Talvek {

class ThreadPool {
public:
    // Both stages are called with a null argument; the bound object carries the data.
    struct Job {
        DelegateEx<void*, void> work;
        DelegateEx<void*, void> finish;
    };

    // A pool of workerCount workers (one by default), started by Startup.
    explicit ThreadPool(uint32_t workerCount = 1);
    // Shuts the pool down when that has not happened yet.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Creates and runs the workers (once; a running pool stays as it is); always true.
    bool Startup();
    // Queues one job.
    void AddTask(const DelegateEx<void*, void>& work, const DelegateEx<void*, void>& finish);
    // Runs the finish stage of every job whose work stage has ended, in completion order.
    void FinishTasks(void* unused);
    // Stops the pool: queued jobs that have not started are dropped, a job in progress
    // completes its work stage, and the finish stages of all completed jobs run here.
    void Shutdown();

    uint32_t WorkerCount() const { return workerCount_; }

private:
    int workerLoop_(void* unused);
    bool takeJob_(Job& job);
    void finishAll_();

    Semaphore jobsLock_{1, 1};
    Semaphore finishedLock_{1, 1};
    // One count per queued job. Its maximum is the count's full range: a smaller one would
    // leave jobs queued past it uncounted, and they would never run.
    Semaphore pendingCount_{0, UINT32_MAX};
    std::vector<Job> jobs_;
    std::vector<Job> finished_;
    std::vector<Job> finishing_;  // the finished jobs being finished on the main thread
    std::unique_ptr<Thread[]> threads_;
    uint32_t workerCount_;
    std::atomic<bool> stop_{false};
};

}  // namespace Talvek
