#include "engine/foundation/data/BakeHelper.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

namespace {

char* allocateAligned(uint32_t size) {
    // One byte at least, so that an empty image still has a distinct address.
    return static_cast<char*>(::operator new[](size == 0 ? 1 : size, std::align_val_t{BakedImage::Alignment}));
}

}  // namespace

void BakedImage::AlignedDelete::operator()(char* p) const {
    ::operator delete[](p, std::align_val_t{BakedImage::Alignment});
}

bool BakedImage::Load(const DataLocation& location) {
    Free();
    if (location.Invalid() || location.Size() == 0) {
        if (!location.Identifier().empty()) {
            Log::Error("%s: missing or empty", location.Identifier().c_str());
        }
        return false;
    }
    data_.reset(allocateAligned(location.Size()));
    std::memcpy(data_.get(), location.Memory(), location.Size());
    size_ = location.Size();
    name_ = location.Identifier();
    fixedWords_.assign((size_ / 4 + 63) / 64, 0);
    return true;
}

void BakedImage::Allocate(uint32_t size, std::string name) {
    data_.reset(allocateAligned(size));
    std::memset(data_.get(), 0, size);
    size_ = size;
    name_ = std::move(name);
    fixedWords_.assign((size_ / 4 + 63) / 64, 0);
}

void BakedImage::Free() {
    data_.reset();
    size_ = 0;
    name_.clear();
    fixedWords_.clear();
}

bool BakedImage::markFixed_(uint32_t firstWord, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t word = firstWord + i;
        if ((fixedWords_[word / 64] >> (word % 64) & 1) != 0) {
            return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t word = firstWord + i;
        fixedWords_[word / 64] |= uint64_t{1} << (word % 64);
    }
    return true;
}

void BakedImage::clearFixed_(uint32_t firstWord, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t word = firstWord + i;
        fixedWords_[word / 64] &= ~(uint64_t{1} << (word % 64));
    }
}

bool BakedImage::Contains(const void* p, size_t bytes) const {
    if (data_ == nullptr) {
        return false;
    }
    const auto start = reinterpret_cast<uintptr_t>(data_.get());
    const auto at = reinterpret_cast<uintptr_t>(p);
    return at >= start && at - start <= size_ && bytes <= size_ - (at - start);
}

void* BakedImage::checkedAt_(uint32_t offset, size_t size, uint32_t count, size_t align, const char* what) const {
    if (data_ == nullptr) {
        return fail_(what, "read from an empty image");
    }
    const uint64_t bytes = uint64_t{size} * count;
    if (offset > size_ || bytes > size_ - offset) {
        Log::Error("%s: %s at byte %u (%llu bytes) runs past the end of the image (%u bytes)", name_.c_str(),
                   what, offset, static_cast<unsigned long long>(bytes), size_);
        return nullptr;
    }
    if (offset % align != 0) {
        Log::Error("%s: %s at byte %u is not aligned to %zu bytes", name_.c_str(), what, offset, align);
        return nullptr;
    }
    return data_.get() + offset;
}

void* BakedImage::fail_(const char* what, const char* fault) const {
    Log::Error("%s: %s %s", name_.empty() ? "baked image" : name_.c_str(), what, fault);
    return nullptr;
}

bool BakedImage::CheckCount(uint32_t count, uint32_t largest, const char* what) const {
    if (count > largest) {
        Log::Error("%s: %s is %u, more than the %u allowed", name_.c_str(), what, count, largest);
        return false;
    }
    return true;
}

bool BakedImage::CheckCount(uint32_t count, uint32_t smallest, uint32_t largest, const char* what) const {
    if (count < smallest || count > largest) {
        if (smallest == largest) {
            Log::Error("%s: %s is %u, not %u", name_.c_str(), what, count, smallest);
        } else {
            Log::Error("%s: %s is %u, outside %u..%u", name_.c_str(), what, count, smallest, largest);
        }
        return false;
    }
    return true;
}

bool BakeHelper::PointerFixup(BakedImage& image, void* first, uint32_t count, size_t targetBytes,
                              size_t targetAlign) {
    if (count == 0) {
        return true;
    }
    const char* base = image.Data();
    if (image.Empty() || !image.Contains(first, size_t{count} * sizeof(uint32_t))) {
        Log::Error("%s: a run of %u pointers lies outside the image (%u bytes)", image.Name().c_str(), count,
                   image.Size());
        return false;
    }
    const auto runOffset = static_cast<uint32_t>(static_cast<const char*>(first) - base);
    if (runOffset % alignof(uint32_t) != 0) {
        Log::Error("%s: the run of %u pointers at byte %u is misaligned", image.Name().c_str(), count, runOffset);
        return false;
    }
    auto* words = static_cast<uint32_t*>(first);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = words[i];
        if (offset > image.Size() || targetBytes > image.Size() - offset) {
            Log::Error("%s: pointer %u of the run at byte %u points to byte %u, past the end of the image "
                       "(%u bytes, %zu needed there)",
                       image.Name().c_str(), i, runOffset, offset, image.Size(), targetBytes);
            return false;
        }
        if (targetAlign > 1 && offset % targetAlign != 0) {
            Log::Error("%s: pointer %u of the run at byte %u points to byte %u, not aligned to %zu",
                       image.Name().c_str(), i, runOffset, offset, targetAlign);
            return false;
        }
    }
    if (!image.markFixed_(runOffset / 4, count)) {
        Log::Error("%s: a pointer of the run at byte %u is fixed twice (records overlap or are shared)",
                   image.Name().c_str(), runOffset);
        return false;
    }
    // From file offset to distance from the field: both lie inside an image below 4 GiB, and
    // the two's-complement difference in 32 bits is the signed distance.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t field = runOffset + i * uint32_t{sizeof(uint32_t)};
        words[i] = words[i] - field;
    }
    return true;
}

bool BakeHelper::PointerTeardown(BakedImage& image, void* first, uint32_t count) {
    if (count == 0) {
        return true;
    }
    if (image.Empty() || !image.Contains(first, size_t{count} * sizeof(uint32_t))) {
        Log::Error("%s: a run of %u pointers lies outside the image (%u bytes)", image.Name().c_str(), count,
                   image.Size());
        return false;
    }
    const auto runOffset = static_cast<uint32_t>(static_cast<const char*>(first) - image.Data());
    if (runOffset % alignof(uint32_t) != 0) {
        Log::Error("%s: the run of %u pointers at byte %u is misaligned", image.Name().c_str(), count, runOffset);
        return false;
    }
    auto* words = static_cast<int32_t*>(first);
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t target = int64_t{runOffset} + int64_t{i} * 4 + words[i];
        if (target < 0 || target > int64_t{image.Size()}) {
            Log::Error("%s: pointer %u of the run at byte %u points outside the image", image.Name().c_str(), i,
                       runOffset);
            return false;
        }
    }
    // Fields a builder set directly were never fixed; clearing their marks is harmless.
    image.clearFixed_(runOffset / 4, count);
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t target = int64_t{runOffset} + int64_t{i} * 4 + words[i];
        words[i] = static_cast<int32_t>(static_cast<uint32_t>(target));
    }
    return true;
}

void BakeHelper::CopyString(char* destination, const std::string& text, unsigned size) {
    if (destination == nullptr || size == 0) {
        return;
    }
    const size_t length = strnlen(text.c_str(), std::min<size_t>(text.size(), size - 1));
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

}  // namespace Talvek
