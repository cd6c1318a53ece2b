// What the concept fuzz target does with one input: its first byte picks the reader, the rest
// is the file. Even: a baked concept through the checked fix-up, then a walk of the whole tree
// it accepted (names, types, every component's packed record, every child), so a count or
// pointer the fix-up let through outside the image shows as a sanitizer report. Odd: the
// concept index walk of "Data/edb.yml". Shared by the libFuzzer target and the test that
// replays the kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/ConceptData.h"
#include "fuzz/FuzzInput.h"

namespace Talvek::Fuzz {

inline uint32_t walkConcept(const ConceptData& record, unsigned depth) {
    uint32_t sum = static_cast<uint32_t>(strnlen(record.name, ConceptData::NAME_SIZE) +
                                         strnlen(record.type, ConceptData::NAME_SIZE));
    for (unsigned c = 0; c < record.componentCount; ++c) {
        const ComponentData& component = record.Component(c);
        const char* bytes = component.Data();
        for (uint32_t b = 0; bytes != nullptr && b < component.dataSize; ++b) {
            sum += static_cast<uint8_t>(bytes[b]);
        }
    }
    for (unsigned c = 0; depth < 64 && c < record.childCount; ++c) {
        sum += walkConcept(record.Child(c), depth + 1);
    }
    return sum;
}

inline void FuzzConcept(const uint8_t* data, size_t size) {
    if (size == 0) {
        return;
    }
    const bool index = (data[0] & 1) != 0;
    ++data;
    --size;
    if (index) {
        std::vector<ConceptBuilder::IndexItem> items;
        static_cast<void>(ConceptBuilder::ReadIndex(InputLocation(data, size, "edb.yml"), items));
        return;
    }
    BakedImage image;
    image.Allocate(static_cast<uint32_t>(size), "concept");
    if (size > 0) {
        std::memcpy(image.Data(), data, size);
    }
    if (ConceptBuilder::FixupConcept(image)) {
        volatile uint32_t sum = walkConcept(*reinterpret_cast<const ConceptData*>(image.Data()), 0);
        static_cast<void>(sum);
    }
}

}  // namespace Talvek::Fuzz
