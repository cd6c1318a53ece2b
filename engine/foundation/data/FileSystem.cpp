#include "engine/foundation/data/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

bool FileSystem::WriteFile(const std::string& path, const char* data, size_t size) {
    // The process id keeps two writers of one path from sharing a temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        Log::Error("%s: cannot be written (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        Log::Error("%s: writing failed (%s)", path.c_str(), std::strerror(written ? errno : writeError));
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        Log::Error("%s: cannot replace the file (%s)", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string FileSystem::GetDocumentsFolder() { return OS::Instance().GetSpecialFolderPath(OS::Documents); }

std::string FileSystem::GetUserFolder() { return OS::Instance().GetSpecialFolderPath(OS::UserProfile); }

}  // namespace Talvek
