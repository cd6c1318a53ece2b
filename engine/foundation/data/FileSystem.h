// File conveniences: a file's bytes from the virtual file system as a new buffer, a whole
// file written safely to a real path, and the user's documents and profile folders from the
// operating-system layer.
// Any thread may call once the virtual file system has started (DataLocation::Init).
#pragma once

#include <cstddef>
#include <string>

namespace Talvek {

class FileSystem {
public:
    // Reads the file at the virtual path into a new buffer that the caller frees with
    // delete[]; size is its length. A missing or unreadable file gives an empty buffer of
    // size 0 and false.
    static bool MemoryFromFilePath(const std::string& path, char*& memory, unsigned& size);
    // Writes size bytes to the real path through a temporary file beside it that is then
    // renamed over the path, so readers see the old file or the whole new one, never a part.
    // False (logged with the path and the fault, the old file kept) when it cannot be written.
    [[nodiscard]] static bool WriteFile(const std::string& path, const char* data, size_t size);
    // The user's documents folder, without a trailing '/'.
    static std::string GetDocumentsFolder();
    // The user's profile (home) folder, without a trailing '/'.
    static std::string GetUserFolder();
};

}  // namespace Talvek
