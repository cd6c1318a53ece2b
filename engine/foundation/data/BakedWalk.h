// The checked walk through a baked resource image that every resource loader runs twice:
// first fixing each pointer run as it reaches it, then once more over the fixed image, only
// reading. Every count, text field and target is checked on both passes, so a damaged file
// whose runs overlap its own counts or records is still caught once nothing writes any more.
// A walk belongs to the one loader that runs it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/BakedPtr.h"

namespace Talvek {

class BakedWalk {
public:
    BakedWalk(BakedImage& image, bool fixing) : image_(image), fixing_(fixing) {}

    BakedImage& Image() const { return image_; }

    // A pointer run's stored count: false (logged) unless least <= count <= most, where
    // most is the number of pointer fields the record holds from the run's start.
    bool Run(uint32_t count, uint32_t least, uint32_t most, const char* what) const;
    // A count read from the image: false (logged) when above largest.
    bool Count(uint32_t count, uint32_t largest, const char* what) const {
        return image_.CheckCount(count, largest, what);
    }
    // A fixed-size text field: false (logged) when it holds no terminating zero.
    bool Text(const char* field, size_t size, const char* what) const;

    // The target of one pointer field, checked to hold count values of T inside the image
    // (fixed first on the fixing pass); null (logged) when it does not.
    template <class T>
    T* Link(BakedPtr<T>& field, uint32_t count, const char* what) const {
        if (fixing_ && !BakeHelper::PointerFixup(image_, &field, 1, count)) {
            return nullptr;
        }
        return image_.Target(field, count, what);
    }
    // The same for a field whose target is left unread (its record lacks it).
    template <class T>
    bool Skip(BakedPtr<T>& field, const char* what) const {
        if (fixing_ && !BakeHelper::PointerFixup(image_, static_cast<void*>(&field), 1)) {
            return false;
        }
        return image_.Contains(field.Get(), 0);
    }

    // Runs a walk function (bool(const BakedWalk&)) twice: fixing, then checking.
    template <class Walk>
    static bool FixAndCheck(BakedImage& image, Walk walk) {
        return walk(BakedWalk(image, true)) && walk(BakedWalk(image, false));
    }

private:
    BakedImage& image_;
    bool fixing_;
};

}  // namespace Talvek
