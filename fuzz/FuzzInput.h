// One fuzz input as a data file: a copy of its bytes that the location owns and frees, named
// as the readers' messages will name it. Shared by the fuzz bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/data/DataLocation.h"

namespace Talvek::Fuzz {

inline DataLocation InputLocation(const uint8_t* data, size_t size, const std::string& name) {
    char* memory = new char[size > 0 ? size : 1];
    if (size > 0) {
        std::memcpy(memory, data, size);
    }
    return DataLocation(memory, static_cast<unsigned>(size), name, true);
}

}  // namespace Talvek::Fuzz
