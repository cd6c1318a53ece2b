#include "engine/foundation/data/FileSystem.h"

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

std::string FileSystem::GetDocumentsFolder() { return OS::Instance().GetSpecialFolderPath(OS::Documents); }

std::string FileSystem::GetUserFolder() { return OS::Instance().GetSpecialFolderPath(OS::UserProfile); }

}  // namespace Talvek
