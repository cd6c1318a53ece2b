// Bump allocators over one buffer of Size bytes allocated once: blocks are handed out one
// after the other and never freed one by one; Reset empties the whole buffer at once.
// Every block starts on a 16-byte boundary (matrices and vectors are stored in them).
// TStackAlloc takes its lock on every allocation and reset, so any thread may allocate;
// StackAlloc has no lock and belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/foundation/threads/Semaphore.h"

namespace Talvek {

template <uint32_t Size>
class StackAlloc {
public:
    static constexpr uint32_t ALIGNMENT = 16;
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= ALIGNMENT);

    StackAlloc() : buffer_(new unsigned char[Size]) {}
    StackAlloc(const StackAlloc&) = delete;
    StackAlloc& operator=(const StackAlloc&) = delete;

    // A block of n bytes at the next 16-byte boundary, or null (nothing changes) when the
    // rest of the buffer is too small.
    void* Allocate(uint32_t n) {
        const uint32_t start = (top_ + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
        if (start > Size || n > Size - start) {
            return nullptr;
        }
        top_ = start + n;
        return buffer_.get() + start;
    }

    // Empties the buffer; every block handed out so far may be overwritten.
    void Reset() { top_ = 0; }
    // Bytes in use, including the padding between blocks.
    uint32_t Used() const { return top_; }
    static constexpr uint32_t Capacity() { return Size; }

private:
    std::unique_ptr<unsigned char[]> buffer_;
    uint32_t top_ = 0;
};

template <uint32_t Size>
class TStackAlloc {
public:
    TStackAlloc() = default;
    TStackAlloc(const TStackAlloc&) = delete;
    TStackAlloc& operator=(const TStackAlloc&) = delete;

    // As StackAlloc::Allocate, under the lock.
    void* Allocate(uint32_t n) {
        ScopedLock scoped(lock_);
        return alloc_.Allocate(n);
    }
    void Reset() {
        ScopedLock scoped(lock_);
        alloc_.Reset();
    }
    uint32_t Used() {
        ScopedLock scoped(lock_);
        return alloc_.Used();
    }
    static constexpr uint32_t Capacity() { return Size; }

private:
    StackAlloc<Size> alloc_;
    Semaphore lock_{1, 1};
};

}  // namespace Talvek
