// What each fuzz target does with one input: the data-file readers (and their writers on what
// they read) and the pointer fix-up of a baked image. Shared by the libFuzzer targets and by
// the test that replays the kept inputs, so a crash found once stays a regression case.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/foundation/data/DataFileIOJson.h"
#include "engine/foundation/data/DataFileIOXML.h"
#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "tests/engine/foundation/data/BakedShelf.h"

namespace Talvek::Fuzz {

inline DataLocation borrowed(const uint8_t* data, size_t size, const char* name) {
    return DataLocation(reinterpret_cast<char*>(const_cast<uint8_t*>(data)), static_cast<unsigned>(size), name,
                        false);
}

// Walks the tree through the operations a loader uses, so that a malformed tree shows.
inline void exercise(const FileObjectSubNode& root) {
    FileObjectSubNode copy(root);
    if (!(copy == root)) {
        std::abort();
    }
    copy.Diff(root);
    if (copy.Count() != 0) {
        std::abort();  // everything equal must be diffed away
    }
}

// Reads, writes what was read, reads that again: a document the reader accepts must come back
// from its own writer.
template <class Format>
void readWriteRead(const uint8_t* data, size_t size, const char* name, bool sameTree) {
    Format first;
    if (!first.Read(borrowed(data, size, name))) {
        return;
    }
    exercise(*first.Root());
    const std::string text = first.AsString();
    Format second;
    if (!second.Read(borrowed(reinterpret_cast<const uint8_t*>(text.data()), text.size(), name))) {
        std::abort();
    }
    if (sameTree && !(*second.Root() == *first.Root())) {
        std::abort();
    }
}

inline void FuzzYaml(const uint8_t* data, size_t size) { readWriteRead<DataFileIOYAML>(data, size, "fuzz.yml", true); }

inline void FuzzJson(const uint8_t* data, size_t size) {
    // Texts such as "True" come back as booleans, so only the re-read is required.
    readWriteRead<DataFileIOJson>(data, size, "fuzz.json", false);
}

inline void FuzzXml(const uint8_t* data, size_t size) {
    // Element names are whatever the parser accepted and may not print back as XML.
    DataFileIOXML xml;
    if (xml.Read(borrowed(data, size, "fuzz.xml"))) {
        exercise(*xml.Root());
        xml.AsString();
    }
}

// Loads the bytes as a shelf image; when the load passes, every value is read (the sanitizer
// catches a read outside the image) and tearing down restores the bytes exactly.
inline void FuzzBaked(const uint8_t* data, size_t size) {
    BakedImage image;
    if (!image.Load(borrowed(data, size, "fuzz.bin")) || !Test::loadShelf(image)) {
        return;
    }
    Test::Shelf* shelf = image.Record<Test::Shelf>(0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < shelf->itemCount; ++i) {
        // A later run may have rewritten a count of an overlapping record: check at use.
        Test::Item& item = *shelf->Items()[i];
        const uint32_t* values = image.Target(item.values, item.valueCount, "values");
        for (uint32_t v = 0; values != nullptr && v < item.valueCount; ++v) {
            sum += values[v];
        }
    }
    (void)sum;
    // Each item's run held one field when it was fixed (a later run may have rewritten the
    // count since, in a file whose records overlap).
    for (uint32_t i = 0; i < shelf->itemCount; ++i) {
        Test::Item* item = shelf->Items()[i];
        if (!BakeHelper::PointerTeardown(image, &item->values, 1)) {
            std::abort();
        }
    }
    if (!BakeHelper::PointerTeardown(image, shelf->Items(), shelf->itemCount) ||
        std::memcmp(image.Data(), data, size) != 0) {
        std::abort();
    }
}

}  // namespace Talvek::Fuzz
