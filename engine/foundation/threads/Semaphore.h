// The engine's one lock type: a counting semaphore with a maximum count. A semaphore of
// (1, 1) serves as a mutex. Every Acquire begins and every Release ends with a full memory
// fence, so data written before a Release is seen by the thread whose Acquire it wakes.
// Any thread may acquire and release.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Talvek {

// The empty base of the engine's semaphores: its counts are ignored and its Acquire and
// Release do nothing.
class SemaphoreBase {
public:
    SemaphoreBase(uint32_t initial = 1, uint32_t maximum = 1) {}
    virtual ~SemaphoreBase() = default;

    void Acquire() {}
    void Release() {}
};

class Semaphore : public SemaphoreBase {
public:
    // A semaphore holding initial counts, never more than maximum.
    explicit Semaphore(uint32_t initial = 1, uint32_t maximum = 1);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits without time-out until the count is above zero, then takes one.
    void Acquire();
    // Takes one count when the count is above zero, without waiting; true when it took one.
    [[nodiscard]] bool TryAcquire();
    // Adds one to the count; at the maximum it changes nothing, silently.
    void Release();

    // The count at this instant (for diagnostics; another thread may change it at once).
    uint32_t Count() const { return count_.load(std::memory_order_relaxed); }
    uint32_t Maximum() const { return maximum_; }
    // The native handle. This platform's semaphore is the object itself (an atomic count
    // with its waiters), so the handle is the semaphore's own address.
    Semaphore* GetHandle() { return this; }

private:
    static constexpr int SPIN_COUNT = 256;

    // Takes one count if there is one.
    bool tryTake_();

    std::atomic<uint32_t> count_;
    std::atomic<uint32_t> waiters_{0};
    const uint32_t maximum_;
};

// Holds a semaphore for the lifetime of the scope.
class ScopedLock {
public:
    explicit ScopedLock(Semaphore& semaphore) : semaphore_(semaphore) { semaphore_.Acquire(); }
    ~ScopedLock() { semaphore_.Release(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Semaphore& semaphore_;
};

// A set of semaphores waited on together. Not locked: one thread owns the list.
class SemaphoreList {
public:
    void AddSemaphore(Semaphore* semaphore) { semaphores_.push_back(semaphore->GetHandle()); }
    // Waits without time-out until every semaphore of the list could be taken, taking one
    // count of each.
    void WaitAllSemaphore();
    void Clear() { semaphores_.clear(); }
    bool Empty() const { return semaphores_.empty(); }

private:
    std::vector<Semaphore*> semaphores_;
};

}  // namespace Talvek
