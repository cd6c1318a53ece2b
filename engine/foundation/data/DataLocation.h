// One data file read whole into memory through the virtual file system, or a buffer that is
// already in memory. Virtual paths are looked up in the working directory "." first, then in
// the folders and zip archives added with AddLocation, in the order they were added; spelling
// is case-sensitive. Locations may be built on any thread once Init has run; AddLocation is
// for start-up only, before other threads read data.
#pragma once

#include <cstdint>
#include <string>

namespace Talvek {

class DataLocation {
public:
    // An invalid location with no bytes.
    DataLocation() = default;
    // Reads the file at the virtual path; invalid when it is missing, a directory, or cannot
    // be read whole (that last case is logged).
    explicit DataLocation(const char* path);
    explicit DataLocation(const std::string& path);
    // Wraps a buffer the caller holds; invalid when memory is null or size is 0. When managed,
    // the location owns the buffer and frees it with delete[]; otherwise it only borrows it.
    DataLocation(char* memory, unsigned size, const std::string& identifier, bool managed);
    // Copies of a valid location own a fresh copy of the bytes.
    DataLocation(const DataLocation& other);
    // Takes the identifier and validity; a valid source's bytes are copied into a new owned
    // buffer, an invalid source leaves this location's buffer as it is.
    DataLocation& operator=(const DataLocation& other);
    virtual ~DataLocation();

    char* Memory() const { return memory_; }
    unsigned Size() const { return size_; }
    const std::string& Identifier() const { return identifier_; }
    bool Invalid() const { return invalid_; }
    bool Managed() const { return managed_; }
    explicit operator bool() const { return !invalid_; }

    // Starts the virtual file system with "." as the first search entry. Repeated calls
    // while it runs do nothing. False (logged) when the file system cannot start.
    [[nodiscard]] static bool Init();
    // Shuts the virtual file system down; every search entry is dropped.
    static void Deinit();
    // Appends a real folder or zip archive to the search path; false when it is refused
    // (a missing folder, say), which callers may ignore.
    [[nodiscard]] static bool AddLocation(const std::string& path);
    // True when the virtual path names a file (not a directory) on the search path.
    static bool Exists(const std::string& path);
    // The real path of a file on the search path: the providing folder as the file system
    // reports it, "/", and the virtual path. Empty when the file is missing or sits inside
    // an archive, where nothing outside the virtual file system could open it.
    static std::string FindFile(const std::string& path);

private:
    friend class FileSystem;

    // Reads a whole file from the search path into a new buffer (the caller frees it with
    // delete[]); size is its length. False, with no buffer, when it cannot be read whole.
    static bool readWhole_(const std::string& path, char*& memory, unsigned& size);

    void load_();
    void release_();

    std::string identifier_;
    char* memory_ = nullptr;
    unsigned size_ = 0;
    bool invalid_ = true;
    bool managed_ = false;
};

}  // namespace Talvek
