#include "engine/foundation/threads/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <utility>

namespace Talvek {

namespace {

// How long a worker that ran out of work looks for more before it sleeps: about 50
// microseconds, so that a job queued right after costs its producer no wake-up.
constexpr int SearchSpins = 1024;
// Jobs under this long each count as short: for them a wake-up costs more than it buys,
// and a worker takes several at once.
constexpr auto ShortJob = std::chrono::microseconds(2);
constexpr size_t MaxRun = 32;
// Nodes are made this many at a time, side by side, and kept for reuse until the pool goes.
constexpr size_t NodeBlock = 256;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

ThreadPool::ThreadPool(uint32_t workerCount) : workerCount_(workerCount == 0 ? 1 : workerCount) {}

ThreadPool::~ThreadPool() { Shutdown(); }

bool ThreadPool::Startup() {
    if (threads_ != nullptr) {
        return true;
    }
    {
        ScopedLock lock(lock_);
        stop_.store(false, std::memory_order_relaxed);
    }
    threads_ = std::make_unique<Thread[]>(workerCount_);
    for (uint32_t i = 0; i < workerCount_; ++i) {
        threads_[i].EntryPoint(DelegateEx<void*, int>::FromMethod<ThreadPool, &ThreadPool::workerLoop_>(this));
        threads_[i].Run();
    }
    return true;
}

void ThreadPool::AddTask(const DelegateEx<void*, void>& work, const DelegateEx<void*, void>& finish) {
    bool wake = false;
    {
        ScopedLock lock(lock_);
        if (spare_.empty()) {
            blocks_.push_back(std::make_unique<Node[]>(NodeBlock));
            for (size_t i = NodeBlock; i > 0; --i) {
                spare_.push_back(&blocks_.back()[i - 1]);
            }
        }
        Node* node = spare_.back();
        spare_.pop_back();
        node->job = Job{work, finish};
        jobs_.push_back(node);
        markQueued_();
        wake = claimSleeper_();
    }
    // Released after the lock is let go, so that the worker it wakes finds the lock free.
    if (wake) {
        wakeUp_.Release();
    }
}

void ThreadPool::FinishTasks(void*) { finishAll_(); }

void ThreadPool::Shutdown() {
    if (threads_ == nullptr) {
        return;
    }
    uint32_t sleepers = 0;
    {
        ScopedLock lock(lock_);
        stop_.store(true, std::memory_order_relaxed);
        for (Node* node : jobs_) {
            recycle_(node);
        }
        jobs_.clear();
        markQueued_();
        sleepers = sleeping_;
        sleeping_ = 0;
    }
    // Every count is claimed by a sleeper, so none is left over for a later Startup.
    for (uint32_t i = 0; i < sleepers; ++i) {
        wakeUp_.Release();
    }
    for (uint32_t i = 0; i < workerCount_; ++i) {
        threads_[i].Join();
    }
    finishAll_();
    threads_.reset();
}

bool ThreadPool::claimSleeper_() {
    if (jobs_.empty() || sleeping_ == 0 || searching_) {
        return false;
    }
    const uint32_t awake = workerCount_ - sleeping_;
    // As many workers are awake and free as jobs wait: no wake-up. A worker woken a moment
    // ago counts as free, but only for one job, so that a backlog wakes several at once and
    // not one after the other (on a busy machine each wake-up waits for a free core).
    // Short jobs: the awake workers come back for them sooner than a woken one would arrive.
    if (awake > 0 && (shortJobs_ || jobs_.size() <= awake - busy_)) {
        return false;
    }
    --sleeping_;
    return true;
}

void ThreadPool::markQueued_() {
    // Written only when it changes: the searching worker reads it all the time, and a write
    // at every job would cost the producer a cache miss at every job.
    if (queued_.load(std::memory_order_relaxed) == jobs_.empty()) {
        queued_.store(!jobs_.empty(), std::memory_order_relaxed);
    }
}

void ThreadPool::lockForWorker_() {
    // Workers never sleep on the lock: a sleeper there would cost every release a wake-up,
    // the producer's included. Critical sections are a few moves long. A waiting worker
    // only reads the count until the lock looks free, so that it does not take the lock's
    // cache line from the thread holding it.
    for (int attempt = 1;; ++attempt) {
        if (lock_.Count() > 0 && lock_.TryAcquire()) {
            return;
        }
        if (attempt % 64 == 0) {
            std::this_thread::yield();
        } else {
            pause();
        }
    }
}

void ThreadPool::search_() {
    for (int spin = 0; spin < SearchSpins && !queued_.load(std::memory_order_relaxed); ++spin) {
        pause();
    }
}

int ThreadPool::workerLoop_(void*) {
    std::vector<Node*> run;
    run.reserve(MaxRun);
    bool searched = false;
    lockForWorker_();
    for (;;) {
        // Tested under the lock that Shutdown empties the vector under: a worker never
        // takes from a vector Shutdown has emptied.
        if (stop_.load(std::memory_order_relaxed)) {
            break;
        }
        if (!jobs_.empty()) {
            // Newest first; several at a time only while jobs are short and plenty are queued
            // for the workers that are awake.
            const uint32_t awake = workerCount_ - sleeping_;
            const size_t take = shortJobs_ ? std::clamp<size_t>(jobs_.size() / awake, 1, MaxRun) : 1;
            for (size_t i = 0; i < take; ++i) {
                run.push_back(jobs_.back());
                jobs_.pop_back();
            }
            markQueued_();
            ++busy_;
            // Work left behind that no awake worker is free for: wake one more, so that a
            // backlog spreads over the pool without its producer paying for the wake-ups.
            const bool wake = claimSleeper_();
            lock_.Release();
            if (wake) {
                wakeUp_.Release();
            }
            // Jobs of a run that have not started are dropped by Shutdown like queued ones,
            // and a run stops once its jobs are no longer short on average. The clock is read
            // after the first job and every fourth: it costs as much as a tiny job. Each job
            // is handed in as it completes.
            bool wereShort = true;
            size_t completed = 0;
            const auto start = std::chrono::steady_clock::now();
            for (Node* node : run) {
                if (completed > 0 && (!wereShort || stop_.load(std::memory_order_relaxed))) {
                    break;
                }
                if (!node->job.work.Empty()) {
                    node->job.work(nullptr);
                }
                complete_(node);
                ++completed;
                if (completed == 1 || completed % 4 == 0) {
                    wereShort = std::chrono::steady_clock::now() - start < ShortJob * completed;
                }
            }
            searched = false;
            lockForWorker_();
            --busy_;
            // One slow run (a worker preempted, say) does not yet end the short-job mode.
            longRuns_ = wereShort ? 0 : longRuns_ + 1;
            shortJobs_ = longRuns_ < 2;
            // What a run left unstarted goes back on top of the queue, newest last, so that it
            // is taken next as it would have been; after Shutdown it is dropped instead.
            const bool stopping = stop_.load(std::memory_order_relaxed);
            for (size_t i = run.size(); i > completed; --i) {
                if (stopping) {
                    recycle_(run[i - 1]);
                } else {
                    jobs_.push_back(run[i - 1]);
                }
            }
            markQueued_();
            run.clear();
            continue;
        }
        // Out of work: one worker at a time looks a little longer before it sleeps.
        if (!searched && !searching_) {
            searching_ = true;
            lock_.Release();
            search_();
            lockForWorker_();
            searching_ = false;
            searched = true;
            continue;
        }
        ++sleeping_;
        lock_.Release();
        wakeUp_.Acquire();
        searched = false;
        lockForWorker_();
    }
    lock_.Release();
    return 0;
}

void ThreadPool::complete_(Node* node) {
    // Release: the work stage's writes are seen by FinishTasks, which takes the list with
    // acquire. The order of the pushes is the order of completion.
    Node* top = completed_.load(std::memory_order_relaxed);
    do {
        node->next = top;
    } while (!completed_.compare_exchange_weak(top, node, std::memory_order_release, std::memory_order_relaxed));
}

void ThreadPool::recycle_(Node* node) {
    node->job = Job{};
    spare_.push_back(node);
}

void ThreadPool::finishAll_() {
    // The completed list is taken whole, newest on top, and read into finishing_ oldest
    // first. Jobs completing meanwhile are finished at the next call.
    Node* newestFirst = completed_.exchange(nullptr, std::memory_order_acquire);
    if (newestFirst == nullptr) {
        return;
    }
    for (Node* node = newestFirst; node != nullptr; node = node->next) {
        finishing_.push_back(node);
    }
    std::reverse(finishing_.begin(), finishing_.end());
    for (Node* node : finishing_) {
        if (!node->job.finish.Empty()) {
            node->job.finish(nullptr);
        }
    }
    {
        ScopedLock lock(lock_);
        for (Node* node : finishing_) {
            recycle_(node);
        }
    }
    finishing_.clear();
}

}  // namespace Talvek
