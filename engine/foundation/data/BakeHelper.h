// The shared mechanics of every baked file format (concepts, worlds, shaders, materials,
// models, fonts, animation trees, tile maps): the image buffer, checked access to its records,
// the fix-up of pointer runs from file offsets to BakedPtr form and back, and the copy of text
// into fixed-size character fields.
// A loader copies the file into a BakedImage, takes its top record with Record, checks each
// count against its range, then fixes each pointer run (a 32-bit count followed by that many
// pointer fields) parent before child. Every check runs before anything is written; a failed
// check logs the file's name and the fault and the load fails. A field is fixed at most once,
// so records that overlap or are reached twice are refused. Fixing a run may rewrite words
// that an overlapping record reads as counts: loaders check each target with Target, at use
// or in one pass after every run is fixed. Nothing here is shared between threads: each image
// belongs to the one loader that fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/BakedPtr.h"

namespace Talvek {

class DataLocation;

class BakedImage {
public:
    // Images start at a 16-byte boundary, so records of any engine type can sit at an offset
    // that is a multiple of their alignment.
    static constexpr size_t Alignment = 16;

    BakedImage() = default;
    BakedImage(BakedImage&&) noexcept = default;
    BakedImage& operator=(BakedImage&&) noexcept = default;

    // Copies the location's bytes into a new buffer; false (logged when the location names a
    // file) when the location is invalid or empty. Any earlier image is freed.
    [[nodiscard]] bool Load(const DataLocation& location);
    // A new zero-filled buffer of the size, for builders that write an image.
    void Allocate(uint32_t size, std::string name);
    void Free();

    char* Data() const { return data_.get(); }
    uint32_t Size() const { return size_; }
    const std::string& Name() const { return name_; }
    bool Empty() const { return data_ == nullptr; }

    // True when the bytes [p, p + bytes) lie inside the image.
    bool Contains(const void* p, size_t bytes) const;
    // The record of type T (count of them in a row) at the byte offset; null (logged, naming
    // what) when it does not fit in the image or is misaligned for T.
    template <class T>
    T* Record(uint32_t offset, uint32_t count = 1, const char* what = "record") const {
        return static_cast<T*>(checkedAt_(offset, sizeof(T), count, alignof(T), what));
    }
    // The target of a fixed-up field checked to hold count values of T inside the image; null
    // (logged) otherwise.
    template <class T>
    T* Target(const BakedPtr<T>& field, uint32_t count, const char* what) const {
        const auto at = reinterpret_cast<const char*>(field.Get()) - data_.get();
        if (!Contains(&field, sizeof(field)) || at < 0 || at > static_cast<std::ptrdiff_t>(size_)) {
            return static_cast<T*>(fail_(what, "points outside the image"));
        }
        return Record<T>(static_cast<uint32_t>(at), count, what);
    }
    // False (logged) when a count read from the image exceeds its largest sensible value, or
    // lies outside smallest..largest (a fixed count has smallest == largest).
    bool CheckCount(uint32_t count, uint32_t largest, const char* what) const;
    bool CheckCount(uint32_t count, uint32_t smallest, uint32_t largest, const char* what) const;

private:
    friend class BakeHelper;

    // Marks the words of a run as fixed; false, marking nothing, when one of them already is.
    bool markFixed_(uint32_t firstWord, uint32_t count);
    void clearFixed_(uint32_t firstWord, uint32_t count);

    void* checkedAt_(uint32_t offset, size_t size, uint32_t count, size_t align, const char* what) const;
    void* fail_(const char* what, const char* fault) const;

    struct AlignedDelete {
        void operator()(char* p) const;
    };
    std::unique_ptr<char[], AlignedDelete> data_;
    uint32_t size_ = 0;
    std::string name_;
    std::vector<uint64_t> fixedWords_;  // one bit per 32-bit word of the image
};

class BakeHelper {
public:
    BakeHelper() = delete;

    // Turns the run of count pointer fields starting at first from file offsets into BakedPtr
    // form. Checked first, nothing written on failure: the run lies inside the image and none
    // of its fields is fixed already, each offset leaves room for targetBytes inside the image
    // and is a multiple of targetAlign.
    // A count of 0 does nothing. An offset of 0 is the start of the image, never null.
    static bool PointerFixup(BakedImage& image, void* first, uint32_t count, size_t targetBytes = 0,
                             size_t targetAlign = 1);
    // The same for a run of fields that all point at targetCount values of T.
    template <class T>
    static bool PointerFixup(BakedImage& image, BakedPtr<T>* first, uint32_t count,
                             uint32_t targetCount = 1) {
        return PointerFixup(image, static_cast<void*>(first), count, sizeof(T) * size_t{targetCount}, alignof(T));
    }
    // Turns a run of fixed-up (or Set) fields back into file offsets, for writing the image.
    // False (logged, nothing written) when the run or a target lies outside the image.
    static bool PointerTeardown(BakedImage& image, void* first, uint32_t count);

    // Copies text into a character field of size bytes: at most size - 1 characters, up to a
    // zero byte inside the text, then a terminating zero; the field's later bytes are left as
    // they were. A size of 0 writes nothing.
    static void CopyString(char* destination, const std::string& text, unsigned size);
};

}  // namespace Talvek
