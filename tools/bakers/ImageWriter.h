// Builds a baked file image in memory: records are appended at aligned offsets, zero-filled,
// and pointer fields receive file offsets, exactly as the engine's loaders read them.
// Offsets stay valid as the image grows; record pointers do not, so take them afresh (At).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Talvek::Bake {

class ImageWriter {
public:
    // Appends count zeroed records of T at the next offset aligned for T; their offset.
    template <class T>
    uint32_t Add(uint32_t count = 1) {
        return AddBytes(static_cast<uint32_t>(sizeof(T) * count), alignof(T) < 4 ? 4 : alignof(T));
    }
    uint32_t AddBytes(uint32_t bytes, uint32_t align = 4);
    // Appends a copy of the bytes; their offset.
    uint32_t AddCopy(const void* data, uint32_t bytes, uint32_t align = 4);
    template <class T>
    uint32_t AddArray(const std::vector<T>& values) {
        return AddCopy(values.data(), static_cast<uint32_t>(values.size() * sizeof(T)), alignof(T) < 4 ? 4 : alignof(T));
    }

    template <class T>
    T* At(uint32_t offset) {
        return reinterpret_cast<T*>(bytes_.data() + offset);
    }
    // Stores a file offset into the pointer field at fieldOffset.
    void Point(uint32_t fieldOffset, uint32_t target) { std::memcpy(bytes_.data() + fieldOffset, &target, 4); }
    // Stores a file offset into a pointer field of a record at recordOffset.
    template <class Record, class Field>
    void Point(uint32_t recordOffset, Field Record::*field, uint32_t target) {
        Point(recordOffset + fieldOffset_(field), target);
    }

    const std::vector<char>& Bytes() const { return bytes_; }
    // Writes the image to a real path, creating missing folders; false (logged) on failure.
    bool Save(const std::string& path) const;

private:
    template <class Record, class Field>
    static uint32_t fieldOffset_(Field Record::*field) {
        alignas(Record) static char probe[sizeof(Record)];
        auto* record = reinterpret_cast<Record*>(probe);
        return static_cast<uint32_t>(reinterpret_cast<char*>(&(record->*field)) - probe);
    }

    std::vector<char> bytes_;
};

// Writes text into a fixed character field (cut to size - 1, zero-terminated).
void CopyText(char* field, size_t size, const std::string& text);

}  // namespace Talvek::Bake
