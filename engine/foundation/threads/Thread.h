// A native thread running a delegate once. Threads are never killed: Join, Terminate and the
// destructor all wait for the entry point to return, so whoever owns a Thread must first make
// its entry point leave (a stop flag and a released semaphore).
// Run, Join, Terminate and destruction are for the owning thread; Running and ReturnVal may
// be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/foundation/templates/DelegateEx.h"

namespace Talvek {

class ThreadBase {
public:
    // The return value until the entry point has returned.
    static constexpr int NO_RETURN_VALUE = static_cast<int>(0x80000000u);

    ThreadBase() = default;
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;
    virtual ~ThreadBase() = default;

    void EntryPoint(const DelegateEx<void*, int>& entryPoint) { entryPoint_ = entryPoint; }
    const DelegateEx<void*, int>& EntryPoint() const { return entryPoint_; }
    void Param(void* param) { param_ = param; }
    void* Param() const { return param_; }
    // The entry point's result, or NO_RETURN_VALUE while it has not returned.
    int ReturnVal() const { return returnValue_.load(std::memory_order_acquire); }

    // On the base: nothing runs, Join returns 0.
    virtual void Run() {}
    virtual int Join() { return 0; }
    virtual void Terminate() {}

protected:
    DelegateEx<void*, int> entryPoint_;
    std::atomic<int> returnValue_{NO_RETURN_VALUE};
    void* param_ = nullptr;
};

class Thread : public ThreadBase {
public:
    Thread() = default;
    // Waits for a running entry point to return.
    ~Thread() override;

    // Starts the entry point with the parameter on a new thread. A previous run is waited for
    // first. A failed creation leaves the thread not running and logs it.
    void Run() override;
    // Waits without time-out for the thread to end; returns the entry point's result.
    int Join() override;
    // There is no safe way to kill a thread: waits for it to end, as Join does.
    void Terminate() override;

    // True from Run until the entry point has returned.
    bool Running() const { return running_.load(std::memory_order_acquire); }

private:
    static void start_(Thread* thread);

    std::thread native_;
    std::atomic<bool> running_{false};
};

}  // namespace Talvek
