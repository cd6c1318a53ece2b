// The frame handshake between the main thread and the worker threads it drives (the update
// thread). Each frame the main thread calls Synchronize: it waits until every worker has
// finished its frame, runs the calls deferred to the main thread and then the sync functions,
// and releases every worker into its next frame, which overlaps the main thread's drawing.
// Also owns the two frame allocators, used alternately one per frame: a block taken during a
// frame stays valid through the next seam and the whole following frame.
// Threads: Synchronize, the sync-function list, StartThread and the shutdown steps are the main
// thread's. AddDeferredCall takes no lock: the update thread calls it during its frame, main
// thread code during the seam, never both at once. FrameAllocator may be used by any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/foundation/threads/Semaphore.h"
#include "engine/foundation/templates/StackAlloc.h"
#include "engine/foundation/threads/Thread.h"

namespace Talvek {

class SyncPoint {
public:
    static constexpr uint32_t FRAME_ALLOCATOR_SIZE = 20971520;
    using FrameAlloc = TStackAlloc<FRAME_ALLOCATOR_SIZE>;
    using Function = DelegateEx<void*, void>;

    SyncPoint();
    // Stops and joins the workers if the shutdown steps have not run.
    ~SyncPoint();
    SyncPoint(const SyncPoint&) = delete;
    SyncPoint& operator=(const SyncPoint&) = delete;

    // Appends f; it runs at every seam with a null argument, after the deferred calls, in order
    // of registration.
    void AddSyncFunc(const Function& f);
    // Removes the first entry equal to f by moving the last entry into its place (the order of
    // the rest changes); nothing happens when there is none.
    void RemoveSyncFunc(const Function& f);
    // Queues f(argument) on the main thread: frames 0 runs it at the next seam, k after k
    // further seams. Nothing is copied; the argument's memory is the caller's.
    void AddDeferredCall(const Function& f, void* argument, uint32_t frames);

    // Starts one worker that runs f (with a null argument) once per frame. Its first frame
    // begins when the next seam ends.
    void StartThread(const Function& f);
    // The seam: wait for the workers, flip the frame allocators, run the deferred calls and the
    // sync functions, release the workers.
    void Synchronize();

    // Shutdown, in this order: ReleaseLocks wakes every worker without starting another frame;
    // ClearAll joins and deletes the workers and forgets the sync functions (the deferred calls
    // stay); FinishDeferredCalls runs every queued call, however long its delay.
    void ReleaseLocks();
    void ClearAll();
    void FinishDeferredCalls();
    // Clears the stop flag (before the first StartThread).
    void Start();

    // The allocator being filled during the current frame.
    FrameAlloc& FrameAllocator() { return allocators_[current_]; }
    // Bytes used in the allocator of the frame that ended at the last seam.
    uint32_t MemoryUsed() const { return memoryUsed_; }
    // The allocator's size, or 1 before the first seam (so a ratio is always defined).
    uint32_t MemoryTotal() const { return memoryTotal_; }

private:
    struct Worker {
        Function frame;
        Thread thread;
        Semaphore go{0, 1};
        Semaphore done{1, 1};
    };

    struct DeferredCalls {
        std::vector<uint32_t> delays;
        std::vector<void*> arguments;
        std::vector<Function> functions;
        bool Empty() const { return functions.empty(); }
        void Clear();
    };

    int threadLoop_(void* worker);
    void callDeferred_();

    std::vector<Function> syncFunctions_;
    std::vector<std::unique_ptr<Worker>> workers_;
    SemaphoreList doneList_;
    DeferredCalls deferred_;
    DeferredCalls running_;  // the calls of the pass in progress, moved out of deferred_
    std::atomic<bool> stop_{false};
    FrameAlloc allocators_[2];
    uint32_t current_ = 0;
    uint32_t memoryUsed_ = 0;
    uint32_t memoryTotal_ = 1;
};

}  // namespace Talvek
