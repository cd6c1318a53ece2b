#include "engine/foundation/threads/ThreadPool.h"

namespace Talvek {

ThreadPool::ThreadPool(uint32_t workerCount) : workerCount_(workerCount == 0 ? 1 : workerCount) {}

ThreadPool::~ThreadPool() { Shutdown(); }

bool ThreadPool::Startup() {
    if (threads_ != nullptr) {
        return true;
    }
    stop_.store(false, std::memory_order_release);
    threads_ = std::make_unique<Thread[]>(workerCount_);
    for (uint32_t i = 0; i < workerCount_; ++i) {
        threads_[i].EntryPoint(DelegateEx<void*, int>::FromMethod<ThreadPool, &ThreadPool::workerLoop_>(this));
        threads_[i].Run();
    }
    return true;
}

void ThreadPool::AddTask(const DelegateEx<void*, void>& work, const DelegateEx<void*, void>& finish) {
    {
        ScopedLock lock(jobsLock_);
        jobs_.push_back(Job{work, finish});
    }
    // Counted after the lock is let go, so that the worker it wakes finds the lock free.
    pendingCount_.Release();
}

void ThreadPool::FinishTasks(void*) { finishAll_(); }

void ThreadPool::Shutdown() {
    if (threads_ == nullptr) {
        return;
    }
    stop_.store(true, std::memory_order_release);
    {
        ScopedLock lock(jobsLock_);
        jobs_.clear();
    }
    for (uint32_t i = 0; i < workerCount_; ++i) {
        pendingCount_.Release();
    }
    for (uint32_t i = 0; i < workerCount_; ++i) {
        threads_[i].Join();
    }
    finishAll_();
    threads_.reset();
}

int ThreadPool::workerLoop_(void*) {
    while (!stop_.load(std::memory_order_acquire)) {
        pendingCount_.Acquire();
        if (stop_.load(std::memory_order_acquire)) {
            break;
        }
        Job job;
        if (!takeJob_(job)) {
            continue;
        }
        if (!job.work.Empty()) {
            job.work(nullptr);
        }
        ScopedLock lock(finishedLock_);
        finished_.push_back(job);
    }
    return 0;
}

bool ThreadPool::takeJob_(Job& job) {
    // A worker that passed the stop test can get here after Shutdown emptied the vector:
    // an empty vector means there is no job.
    ScopedLock lock(jobsLock_);
    if (jobs_.empty()) {
        return false;
    }
    job = jobs_.back();
    jobs_.pop_back();
    return true;
}

void ThreadPool::finishAll_() {
    // The finished jobs are swapped out under the lock and finished outside it, so workers
    // completing jobs meanwhile do not wait; they are finished at the next call.
    {
        ScopedLock lock(finishedLock_);
        finishing_.swap(finished_);
    }
    for (const Job& job : finishing_) {
        if (!job.finish.Empty()) {
            job.finish(nullptr);
        }
    }
    finishing_.clear();
}

}  // namespace Talvek
