#include "engine/foundation/threads/Semaphore.h"

namespace Talvek {

namespace {

// A full barrier. ThreadSanitizer does not model fences (and refuses to build them): there a
// read-modify-write of the count that changes nothing stands in, which orders the accesses
// around it against every other operation on this semaphore, all that its users rely on.
void fullBarrier(std::atomic<uint32_t>& count) {
#if defined(__SANITIZE_THREAD__)
    count.fetch_add(0, std::memory_order_seq_cst);
#else
    (void)count;
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

}  // namespace

Semaphore::Semaphore(uint32_t initial, uint32_t maximum)
    : SemaphoreBase(initial, maximum), count_(initial < maximum ? initial : maximum), maximum_(maximum) {}

bool Semaphore::tryTake_() {
    uint32_t count = count_.load(std::memory_order_seq_cst);
    while (count > 0) {
        if (count_.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst)) {
            return true;
        }
    }
    return false;
}

bool Semaphore::TryAcquire() {
    fullBarrier(count_);
    return tryTake_();
}

void Semaphore::Acquire() {
    fullBarrier(count_);
    // Locks are held for a few instructions: a short spin usually gets the count without
    // the cost of sleeping and being woken.
    for (int spin = 0; spin < SPIN_COUNT; ++spin) {
        if (tryTake_()) {
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // Announce the wait before the last test: a Release either sees the waiter and wakes it,
    // or its count is seen here (both sides are sequentially consistent).
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    while (!tryTake_()) {
        count_.wait(0, std::memory_order_seq_cst);
    }
    // Release wakes a waiter only when the count leaves zero; counts added meanwhile are
    // handed on here, one waiter waking the next.
    const uint32_t others = waiters_.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (others > 0 && count_.load(std::memory_order_seq_cst) > 0) {
        count_.notify_one();
    }
}

void Semaphore::Release() {
    uint32_t count = count_.load(std::memory_order_relaxed);
    do {
        if (count >= maximum_) {
            fullBarrier(count_);
            return;
        }
    } while (!count_.compare_exchange_weak(count, count + 1, std::memory_order_seq_cst, std::memory_order_relaxed));
    if (count == 0 && waiters_.load(std::memory_order_seq_cst) > 0) {
        count_.notify_one();
    }
    fullBarrier(count_);
}

void SemaphoreList::WaitAllSemaphore() {
    // Taking them one after the other ends with one count of each, as a wait on all does;
    // the owners of these semaphores never hold one while waiting for another.
    for (Semaphore* semaphore : semaphores_) {
        semaphore->Acquire();
    }
}

}  // namespace Talvek
