#include "engine/foundation/data/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/os/OS.h"

namespace Talvek {

bool FileSystem::MemoryFromFilePath(const std::string& path, char*& memory, unsigned& size) {
    if (DataLocation::readWhole_(path, memory, size)) {
        return true;
    }
    // Callers free what they get, so even a failed read hands over a (zero-sized) buffer.
    memory = new char[0];
    size = 0;
    return false;
}

namespace {

constexpr const char* TemporaryMark = ".tmp";

// The folder of a path, for the fsync that makes a rename within it durable.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool writeAll(int descriptor, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

}  // namespace

void (*FileSystem::writeStepHook_)(FileSystem::WriteStep) = nullptr;

void FileSystem::writeStep_(WriteStep step) {
    if (writeStepHook_ != nullptr) {
        writeStepHook_(step);
    }
}

// The temporary is written and synced before it is renamed over the path, and the folder is
// synced after, so a crash or a power cut at any moment leaves the old file or the whole new
// one; a temporary a killed writer left behind is removed by RemoveTemporaries at the next start.
bool FileSystem::WriteFile(const std::string& path, const char* data, size_t size) {
    // The process id keeps two writers of one path from sharing a temporary file.
    const std::string temporary = path + TemporaryMark + std::to_string(::getpid());
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        Log::Error("%s: cannot be written (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    writeStep_(WriteStep::Opened);
    const bool written = writeAll(descriptor, data, size);
    int error = errno;
    writeStep_(WriteStep::Written);
    const bool synced = written && ::fsync(descriptor) == 0;
    if (written && !synced) {
        error = errno;
    }
    const bool closed = ::close(descriptor) == 0;
    if (synced && !closed) {
        error = errno;
    }
    if (!written || !synced || !closed) {
        Log::Error("%s: writing failed (%s)", path.c_str(), std::strerror(error));
        std::remove(temporary.c_str());
        return false;
    }
    writeStep_(WriteStep::Synced);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        Log::Error("%s: cannot replace the file (%s)", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    writeStep_(WriteStep::Renamed);
    if (!syncFolder(folderOf(path))) {
        // The new file is in place; only its survival of a power cut is in doubt.
        Log::Warning("%s: its folder could not be synced (%s)", path.c_str(), std::strerror(errno));
    }
    return true;
}

unsigned FileSystem::RemoveTemporaries(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string prefix = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1) +
                               TemporaryMark;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return 0;
    }
    unsigned removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) {
            continue;
        }
        // A live writer's temporary is its own; only a dead process's is debris.
        const pid_t writer = static_cast<pid_t>(std::stol(digits));
        if (writer > 0 && (::kill(writer, 0) == 0 || errno == EPERM)) {
            continue;
        }
        const std::string debris = folder + "/" + name;
        if (std::remove(debris.c_str()) == 0) {
            Log::Warning("%s: removed %s, left by a write that did not finish", path.c_str(), debris.c_str());
            ++removed;
        }
    }
    ::closedir(directory);
    return removed;
}

std::string FileSystem::GetDocumentsFolder() { return OS::Instance().GetSpecialFolderPath(OS::Documents); }

std::string FileSystem::GetUserFolder() { return OS::Instance().GetSpecialFolderPath(OS::UserProfile); }

}  // namespace Talvek
