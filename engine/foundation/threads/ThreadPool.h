// Background jobs in two stages: the work stage runs on a pool worker, the finish stage on
// the main thread at the frame seam (FinishTasks, the pool's sync function). Queued jobs are
// taken newest first. Every queued job runs exactly once unless Shutdown drops it first.
// Hand-over is cheap: the queue's lock is shared by producers and by workers taking work,
// never by workers handing work in: a job whose work stage ended is pushed at once onto a
// lock-free list, so finish stages run in the order the work stages completed, whichever
// worker ran them. A worker that finds work keeps taking it without a wake-up, a sleeper is
// woken only when no awake worker is free for a job, and while jobs are short (under 2
// microseconds) a worker takes a run of them at once. An idle pool sleeps after one worker
// looked for work a little longer.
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
    // A job on its way through the pool; next links the completed list.
    struct Node {
        Job job;
        Node* next = nullptr;
    };

    int workerLoop_(void* unused);
    // Whether a sleeping worker must be woken for the queued jobs; claims it when so (lock held).
    bool claimSleeper_();
    // Brings queued_ up to date with the job vector (lock held).
    void markQueued_();
    // Takes the lock for a worker, spinning and yielding rather than sleeping.
    void lockForWorker_();
    // Waits a little, without the lock, for a job to be queued.
    void search_();
    // Pushes a job whose work stage ended onto the completed list (any worker, no lock).
    void complete_(Node* node);
    // Keeps a node for a later AddTask (lock held).
    void recycle_(Node* node);
    void finishAll_();

    // Guards everything below up to the atomics: producers queue and workers take under it.
    Semaphore lock_{1, 1};
    // Wakes sleeping workers: one count for each sleeper that AddTask, a worker or Shutdown
    // claimed. A worker that finds work keeps taking it and is never counted.
    Semaphore wakeUp_{0, UINT32_MAX};
    std::vector<Node*> jobs_;
    std::vector<std::unique_ptr<Node[]>> blocks_;  // every node the pool made
    std::vector<Node*> spare_;  // nodes of finished or dropped jobs, for reuse
    std::vector<Node*> finishing_;  // the completed jobs being finished, oldest first (main thread)
    std::unique_ptr<Thread[]> threads_;
    uint32_t workerCount_;
    uint32_t sleeping_ = 0;     // workers waiting on wakeUp_ that nobody has claimed yet
    uint32_t busy_ = 0;         // workers running jobs they took
    bool searching_ = false;    // one worker is looking for work before it sleeps
    bool shortJobs_ = false;    // the recent jobs took under 2 microseconds each
    uint32_t longRuns_ = 2;     // runs in a row with a job that was not short
    // Written by workers as they complete jobs, taken whole by FinishTasks: on a cache line
    // of its own, away from the queue's.
    alignas(64) std::atomic<Node*> completed_{nullptr};
    // Read outside the lock, and written seldom: on a cache line of their own, away from
    // what every job writes.
    alignas(64) std::atomic<bool> stop_{false};
    std::atomic<bool> queued_{false};  // whether jobs are queued, for the searching worker
    char padding_[64 - 2 * sizeof(std::atomic<bool>)] = {};
};

}  // namespace Talvek
