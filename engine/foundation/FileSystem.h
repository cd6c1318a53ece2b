// File conveniences on top of the virtual file system: a file's bytes as a new buffer.
// Any thread may call once the virtual file system has started (DataLocation::Init).
#pragma once

#include <string>

namespace Talvek {

class FileSystem {
public:
    // Reads the file at the virtual path into a new buffer that the caller frees with
    // delete[]; size is its length. A missing or unreadable file gives an empty buffer of
    // size 0 and false.
    static bool MemoryFromFilePath(const std::string& path, char*& memory, unsigned& size);
};

}  // namespace Talvek
