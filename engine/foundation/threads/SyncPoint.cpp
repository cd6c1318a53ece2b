#include "engine/foundation/threads/SyncPoint.h"

#include <utility>

namespace Talvek {

SyncPoint::SyncPoint() = default;

SyncPoint::~SyncPoint() {
    if (!workers_.empty()) {
        ReleaseLocks();
        ClearAll();
    }
}

void SyncPoint::AddSyncFunc(const Function& f) { syncFunctions_.push_back(f); }

void SyncPoint::RemoveSyncFunc(const Function& f) {
    for (size_t i = 0; i < syncFunctions_.size(); ++i) {
        if (syncFunctions_[i] == f) {
            syncFunctions_[i] = syncFunctions_.back();
            syncFunctions_.pop_back();
            return;
        }
    }
}

void SyncPoint::AddDeferredCall(const Function& f, void* argument, uint32_t frames) {
    deferred_.delays.push_back(frames);
    deferred_.arguments.push_back(argument);
    deferred_.functions.push_back(f);
}

void SyncPoint::StartThread(const Function& f) {
    // Each worker reads only its own record, whose address never changes.
    auto worker = std::make_unique<Worker>();
    worker->frame = f;
    worker->thread.EntryPoint(DelegateEx<void*, int>::FromMethod<SyncPoint, &SyncPoint::threadLoop_>(this));
    worker->thread.Param(worker.get());
    doneList_.AddSemaphore(&worker->done);
    Worker* started = worker.get();
    workers_.push_back(std::move(worker));
    started->thread.Run();
}

int SyncPoint::threadLoop_(void* param) {
    Worker& worker = *static_cast<Worker*>(param);
    while (!stop_.load(std::memory_order_acquire)) {
        worker.go.Acquire();
        // Shutdown sets the stop flag before it releases go: no frame starts after that.
        if (stop_.load(std::memory_order_acquire)) {
            break;
        }
        if (!worker.frame.Empty()) {
            worker.frame(nullptr);
        }
        worker.done.Release();
    }
    return 0;
}

void SyncPoint::Synchronize() {
    doneList_.WaitAllSemaphore();

    const uint32_t used = allocators_[current_].Used();
    current_ = 1 - current_;
    memoryUsed_ = used;
    memoryTotal_ = FRAME_ALLOCATOR_SIZE;
    allocators_[current_].Reset();

    callDeferred_();

    // By index over the live list: a sync function may add one (it runs in this seam) or remove
    // one (it is not called after its removal, so its object may already be gone).
    for (size_t i = 0; i < syncFunctions_.size(); ++i) {
        const Function f = syncFunctions_[i];
        if (!f.Empty()) {
            f(nullptr);
        }
    }

    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->go.Release();
    }
}

void SyncPoint::ReleaseLocks() {
    stop_.store(true, std::memory_order_release);
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->go.Release();
        worker->done.Release();
    }
}

void SyncPoint::ClearAll() {
    stop_.store(true, std::memory_order_release);
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->thread.Join();
    }
    workers_.clear();
    doneList_.Clear();
    syncFunctions_.clear();
}

void SyncPoint::FinishDeferredCalls() {
    while (!deferred_.Empty()) {
        callDeferred_();
    }
}

void SyncPoint::Start() { stop_.store(false, std::memory_order_release); }

void SyncPoint::DeferredCalls::Clear() {
    delays.clear();
    arguments.clear();
    functions.clear();
}

void SyncPoint::callDeferred_() {
    // The queue is swapped out, so calls queued from inside a deferred call wait for the next
    // pass; the spare vectors keep their capacity from seam to seam.
    std::swap(deferred_, running_);
    for (size_t i = 0; i < running_.functions.size(); ++i) {
        if (running_.delays[i] == 0) {
            if (!running_.functions[i].Empty()) {
                running_.functions[i](running_.arguments[i]);
            }
        } else {
            AddDeferredCall(running_.functions[i], running_.arguments[i], running_.delays[i] - 1);
        }
    }
    running_.Clear();
}

}  // namespace Talvek
