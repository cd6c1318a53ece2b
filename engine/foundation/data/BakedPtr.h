// A pointer field of a baked file image. On disk it is a 32-bit offset from the start of the
// image; once fixed up (BakeHelper::PointerFixup) it is a 32-bit offset relative to the field
// itself, so the field keeps the file's layout on a 64-bit machine and still reads as a
// pointer. An image copied whole keeps every such field valid; a field copied out of its image
// does not, so fields cannot be copied one by one.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Talvek {

template <class T>
class BakedPtr {
public:
    BakedPtr() = default;
    BakedPtr(const BakedPtr&) = delete;
    BakedPtr& operator=(const BakedPtr&) = delete;

    // The target (meaningful only after fix-up, or after Set).
    T* Get() const {
        const auto self = reinterpret_cast<intptr_t>(this);
        return reinterpret_cast<T*>(self + static_cast<intptr_t>(offset_));
    }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    std::add_lvalue_reference_t<T> operator*() const
        requires(!std::is_void_v<T>)
    {
        return *Get();
    }

    // Points the field at a target in the same buffer (builders of images, before teardown).
    void Set(T* target) {
        offset_ = static_cast<int32_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    // The raw 32 bits: a file offset before fix-up, the self-relative distance after it.
    int32_t Raw() const { return offset_; }

private:
    int32_t offset_ = 0;
};

static_assert(sizeof(BakedPtr<int>) == 4 && alignof(BakedPtr<int>) == 4);
static_assert(std::is_standard_layout_v<BakedPtr<int>>);

}  // namespace Talvek
