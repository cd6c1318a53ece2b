#include "engine/foundation/data/DataLocation.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <physfs.h>

#include "engine/foundation/core/Log.h"
#include "platform/os/Files.h"

namespace Talvek {

namespace {

const char* lastError() { return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()); }

// True when the virtual path names a regular entry (a file, not a directory).
// True while the virtual file system runs; before DataLocation::Init (or after Deinit) the
// file system's calls must not be made at all, so every lookup fails with a log line.
bool running(const std::string& path) {
    if (PHYSFS_isInit() != 0) {
        return true;
    }
    Log::Error("%s: the virtual file system is not started", path.c_str());
    return false;
}

// The search path as it was mounted, in order, so that lookups in plain folders need not take
// the virtual file system's global lock: each of its lookups holds that lock across a file
// system call per search entry, and loading workers would take turns on it. Changed only at
// start-up (Init, AddLocation, Deinit), as the header asks.
struct SearchEntry {
    std::string mounted;
    bool folder;
};
std::vector<SearchEntry>& searchPath() {
    static std::vector<SearchEntry> entries;
    return entries;
}

void remember(const std::string& mounted) {
    for (const SearchEntry& entry : searchPath()) {
        if (entry.mounted == mounted) {
            return;
        }
    }
    searchPath().push_back({mounted, Platform::DirectoryExists(mounted)});
}

// True for a relative path of plain names: no leading or doubled '/', no "." or "..", no '\\'
// or ':'. Anything else takes the virtual file system's own lookup, which refuses or cleans it.
bool plainPath(const std::string& path) {
    if (path.empty() || path.find_first_of("\\:") != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const size_t length = end - start;
        if (length == 0 || (length == 1 && path[start] == '.') ||
            (length == 2 && path[start] == '.' && path[start + 1] == '.')) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Where a lookup of a plain path in the leading plain folders ends.
enum class FolderLookup { Missing, Directory, File, Archive };

// Walks the search path in order while its entries are plain folders; stops at the first entry
// that holds the path, or at the first archive (whose lookup the virtual file system does).
FolderLookup lookInFolders(const std::string& path, std::string& realPath) {
    for (const SearchEntry& entry : searchPath()) {
        if (!entry.folder) {
            return FolderLookup::Archive;
        }
        std::string candidate = entry.mounted + "/" + path;
        if (!Platform::FileExists(candidate)) {
            continue;
        }
        if (Platform::DirectoryExists(candidate)) {
            return FolderLookup::Directory;
        }
        realPath = std::move(candidate);
        return FolderLookup::File;
    }
    return FolderLookup::Missing;
}

// What a lookup of a virtual path found: no file (missing, a directory, or the file system not
// started), a file of a plain folder at realPath, or a file only the virtual file system can
// open (inside an archive; provider names it).
enum class Found { Nothing, FolderFile, ArchiveFile };

Found find(const std::string& path, std::string& realPath, const char*& provider) {
    provider = nullptr;
    if (!running(path)) {
        return Found::Nothing;
    }
    if (plainPath(path)) {
        switch (lookInFolders(path, realPath)) {
            case FolderLookup::Missing:
            case FolderLookup::Directory:
                return Found::Nothing;
            case FolderLookup::File:
                return Found::FolderFile;
            case FolderLookup::Archive:
                break;
        }
    }
    PHYSFS_Stat stat{};
    if (PHYSFS_stat(path.c_str(), &stat) == 0 || stat.filetype == PHYSFS_FILETYPE_DIRECTORY) {
        return Found::Nothing;
    }
    // The lookup has checked the path (no ".." or absolute parts get this far); only the read
    // itself may leave the virtual file system.
    provider = PHYSFS_getRealDir(path.c_str());
    if (provider != nullptr && Platform::DirectoryExists(provider)) {
        realPath = std::string(provider) + "/" + path;
        return Found::FolderFile;
    }
    return Found::ArchiveFile;
}

// Reads a file of a plain folder whole with the C library. The virtual file system holds one
// global lock across each of its reads, so loading workers reading through it take turns.
bool readFolderFile(const std::string& realPath, const std::string& path, char*& memory, unsigned& size) {
    std::FILE* file = std::fopen(realPath.c_str(), "rb");
    if (file == nullptr) {
        Log::Error("%s: cannot open %s for reading", path.c_str(), realPath.c_str());
        return false;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        Log::Error("%s: the length of the file is unknown", path.c_str());
        std::fclose(file);
        return false;
    }
    if (static_cast<unsigned long>(length) > std::numeric_limits<unsigned>::max()) {
        Log::Error("%s: %ld bytes is too large to load", path.c_str(), length);
        std::fclose(file);
        return false;
    }
    const auto total = static_cast<size_t>(length);
    char* buffer = new char[total > 0 ? total : 1];
    const size_t done = total > 0 ? std::fread(buffer, 1, total, file) : 0;
    std::fclose(file);
    if (done != total) {
        Log::Error("%s: read %zu of %zu bytes", path.c_str(), done, total);
        delete[] buffer;
        return false;
    }
    memory = buffer;
    size = static_cast<unsigned>(total);
    return true;
}

}  // namespace

bool DataLocation::readWhole_(const std::string& path, char*& memory, unsigned& size) {
    memory = nullptr;
    size = 0;
    std::string realPath;
    const char* provider = nullptr;
    switch (find(path, realPath, provider)) {
        case Found::Nothing:
            return false;
        case Found::FolderFile:
            return readFolderFile(realPath, path, memory, size);
        case Found::ArchiveFile:
            break;
    }
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (file == nullptr) {
        Log::Error("%s: cannot open for reading (%s)", path.c_str(), lastError());
        return false;
    }
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length < 0) {
        Log::Error("%s: the length of the file is unknown (%s)", path.c_str(), lastError());
        PHYSFS_close(file);
        return false;
    }
    if (static_cast<PHYSFS_uint64>(length) > std::numeric_limits<unsigned>::max()) {
        Log::Error("%s: %lld bytes is too large to load", path.c_str(), static_cast<long long>(length));
        PHYSFS_close(file);
        return false;
    }
    const auto total = static_cast<PHYSFS_uint64>(length);
    char* buffer = new char[total];
    // A read may return fewer bytes than asked for; keep reading until the file is in.
    PHYSFS_uint64 done = 0;
    while (done < total) {
        const PHYSFS_sint64 got = PHYSFS_readBytes(file, buffer + done, total - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<PHYSFS_uint64>(got);
    }
    PHYSFS_close(file);
    if (done != total) {
        Log::Error("%s: read %llu of %llu bytes (%s)", path.c_str(), static_cast<unsigned long long>(done),
                   static_cast<unsigned long long>(total), lastError());
        delete[] buffer;
        return false;
    }
    memory = buffer;
    size = static_cast<unsigned>(total);
    return true;
}

DataLocation::DataLocation(const char* path) : DataLocation(std::string(path != nullptr ? path : "")) {}

DataLocation::DataLocation(const std::string& path) : identifier_(path), managed_(true) { load_(); }

DataLocation::DataLocation(char* memory, unsigned size, const std::string& identifier, bool managed)
    : identifier_(identifier), memory_(memory), size_(size), invalid_(memory == nullptr || size == 0),
      managed_(managed) {}

DataLocation::DataLocation(const DataLocation& other)
    : identifier_(other.identifier_), invalid_(other.invalid_), managed_(true) {
    if (!other.invalid_) {
        size_ = other.size_;
        memory_ = new char[size_];
        std::memcpy(memory_, other.memory_, size_);
    }
}

DataLocation& DataLocation::operator=(const DataLocation& other) {
    if (this == &other) {
        return *this;
    }
    identifier_ = other.identifier_;
    invalid_ = other.invalid_;
    if (!other.invalid_) {
        char* copy = new char[other.size_];
        std::memcpy(copy, other.memory_, other.size_);
        release_();
        memory_ = copy;
        size_ = other.size_;
        managed_ = true;
    }
    return *this;
}

DataLocation::~DataLocation() { release_(); }

void DataLocation::release_() {
    if (managed_) {
        delete[] memory_;
    }
    memory_ = nullptr;
    size_ = 0;
}

void DataLocation::load_() {
    invalid_ = !readWhole_(identifier_, memory_, size_);
}

bool DataLocation::Init() {
    if (PHYSFS_isInit() != 0) {
        return true;
    }
    if (PHYSFS_init(nullptr) == 0) {
        Log::Error("virtual file system: cannot start (%s)", lastError());
        return false;
    }
    // Data folders made by the build may link their files in from elsewhere.
    PHYSFS_permitSymbolicLinks(1);
    searchPath().clear();
    if (PHYSFS_mount(".", nullptr, 1) == 0) {
        Log::Error("virtual file system: cannot add the working directory (%s)", lastError());
    } else {
        remember(".");
    }
    return true;
}

void DataLocation::Deinit() {
    searchPath().clear();
    if (PHYSFS_isInit() != 0) {
        PHYSFS_deinit();
    }
}

bool DataLocation::AddLocation(const std::string& path) {
    if (!running(path) || PHYSFS_mount(path.c_str(), nullptr, 1) == 0) {
        return false;
    }
    remember(path);
    return true;
}

bool DataLocation::Exists(const std::string& path) {
    std::string realPath;
    const char* provider = nullptr;
    return find(path, realPath, provider) != Found::Nothing;
}

std::string DataLocation::FindFile(const std::string& path) {
    std::string realPath;
    const char* provider = nullptr;
    switch (find(path, realPath, provider)) {
        case Found::Nothing:
            return {};
        case Found::FolderFile:
            return realPath;
        case Found::ArchiveFile:
            break;
    }
    if (provider != nullptr) {
        Log::Warning("%s: sits inside the archive %s and has no real path", path.c_str(), provider);
    }
    return {};
}

}  // namespace Talvek
