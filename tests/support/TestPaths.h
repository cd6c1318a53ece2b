// Where tests find the baked game data and the project's sources.
#pragma once

#include <cstdlib>
#include <string>

namespace Talvek::Test {

// The folder of baked game data of this build (TALVEK_DATA_DIR, set by CTest).
inline std::string DataDir() {
    const char* dir = std::getenv("TALVEK_DATA_DIR");
    return dir != nullptr ? dir : "data";
}

// The root of the source tree (TALVEK_SOURCE_DIR, set by CTest).
inline std::string SourceDir() {
    const char* dir = std::getenv("TALVEK_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

}  // namespace Talvek::Test
