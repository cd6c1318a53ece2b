// A small baked format in the engine's manner, for the tests and the fuzzing of the pointer
// fix-up: a shelf holds a run of item pointers, each item a run of one pointer to its values.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"

namespace Talvek::Test {

struct Item {
    uint32_t valueCount;
    uint32_t pointerCount;  // 1
    BakedPtr<uint32_t> values;
};
struct Shelf {
    uint32_t magic;
    uint32_t itemCount;  // the run of item pointers follows
    BakedPtr<Item>* Items() { return reinterpret_cast<BakedPtr<Item>*>(&itemCount + 1); }
};

constexpr uint32_t ShelfMagic = 0x464C4853;

inline void put(std::vector<char>& bytes, size_t at, uint32_t value) {
    if (bytes.size() < at + 4) {
        bytes.resize(at + 4);
    }
    std::memcpy(bytes.data() + at, &value, 4);
}

// The file bytes of a shelf with the given values per item (offsets from the file's start).
inline std::vector<char> makeShelfImage(const std::vector<std::vector<uint32_t>>& items) {
    std::vector<char> bytes;
    put(bytes, 0, ShelfMagic);
    put(bytes, 4, static_cast<uint32_t>(items.size()));
    size_t itemAt = 8 + 4 * items.size();
    size_t valueAt = itemAt + sizeof(Item) * items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        put(bytes, 8 + 4 * i, static_cast<uint32_t>(itemAt));
        put(bytes, itemAt, static_cast<uint32_t>(items[i].size()));
        put(bytes, itemAt + 4, 1);
        put(bytes, itemAt + 8, static_cast<uint32_t>(valueAt));
        for (uint32_t value : items[i]) {
            put(bytes, valueAt, value);
            valueAt += 4;
        }
        itemAt += sizeof(Item);
    }
    bytes.resize(valueAt);
    return bytes;
}

// The loader of the format, as every engine loader goes: top record, counts, runs.
inline bool loadShelf(BakedImage& image) {
    Shelf* shelf = image.Record<Shelf>(0, 1, "shelf header");
    if (shelf == nullptr || !image.CheckCount(shelf->itemCount, 64, "item count") ||
        !BakeHelper::PointerFixup(image, shelf->Items(), shelf->itemCount)) {
        return false;
    }
    for (uint32_t i = 0; i < shelf->itemCount; ++i) {
        Item& item = *shelf->Items()[i];
        if (!image.CheckCount(item.pointerCount, 1, 1, "item pointer count") ||
            !BakeHelper::PointerFixup(image, &item.values, item.pointerCount, item.valueCount)) {
            return false;
        }
    }
    return true;
}

}  // namespace Talvek::Test
