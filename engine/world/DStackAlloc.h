// A growable byte buffer that blocks are appended to, and handles that name a place in it by
// offset, so that they stay valid when the buffer grows and moves. The concept compiler lays
// concept blocks out in one.
#pragma once

#include <cstddef>
#include <vector>

namespace Talvek {

class DStackAlloc {
public:
    // A T at a byte offset of a buffer, found afresh at every use.
    template <class T>
    class Handle {
    public:
        Handle(DStackAlloc* buffer, std::size_t offset) : buffer_(buffer), offset_(offset) {}
        T* Get() const { return reinterpret_cast<T*>(buffer_->Data() + offset_); }
        T* operator->() const { return Get(); }
        std::size_t Offset() const { return offset_; }

    private:
        DStackAlloc* buffer_;
        std::size_t offset_;
    };

    // Appends n zero bytes and returns the offset of the first.
    std::size_t Append(std::size_t n) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + n, 0);
        return at;
    }
    char* Data() { return bytes_.data(); }
    const char* Data() const { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }
    void Clear() { bytes_.clear(); }

private:
    std::vector<char> bytes_;
};

}  // namespace Talvek
