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
    // The steps of WriteFile, in order, for tests that stop a writer between two of them.
    enum class WriteStep { Opened, Written, Synced, Renamed };

    // Writes size bytes to the real path through a temporary file beside it ("<path>.tmp<pid>")
    // that is synced, renamed over the path, and its folder synced, so readers see the old file
    // or the whole new one, never a part, even after a crash. False (logged with the path and
    // the fault, the old file kept, no temporary left) when it cannot be written.
    [[nodiscard]] static bool WriteFile(const std::string& path, const char* data, size_t size);
    // Removes the temporaries of path that writers no longer running left behind (a write
    // killed before its rename); returns how many, each logged.
    static unsigned RemoveTemporaries(const std::string& path);
    // Sets a function called at each step of every WriteFile (null for none); for tests only.
    static void WriteStepHook(void (*hook)(WriteStep step)) { writeStepHook_ = hook; }
    // The user's documents folder, without a trailing '/'.
    static std::string GetDocumentsFolder();
    // The user's profile (home) folder, without a trailing '/'.
    static std::string GetUserFolder();

private:
    static void writeStep_(WriteStep step);

    static void (*writeStepHook_)(WriteStep step);
};

}  // namespace Talvek
