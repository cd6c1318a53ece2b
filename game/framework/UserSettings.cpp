#include "game/framework/UserSettings.h"

#include "engine/foundation/os/OS.h"

namespace Quillmoor {

std::string SettingsFilePath;

std::string UserFolder() {
    const Talvek::OS& os = Talvek::OS::Instance();
    std::string folder = os.GetSpecialFolderPath(Talvek::OSBase<Talvek::OS>::Documents);
    // Without a documents folder the levels would land at the file system's root.
    if (folder.empty()) {
        return {};
    }
    // A fresh account may have no documents folder yet: it is made first. A level that cannot
    // be made is not reported here: the settings save then logs the file it cannot write.
    if (!os.DirectoryExists(folder)) {
        static_cast<void>(os.DirectoryCreate(folder));
    }
    for (const char* level : {"/Carvello", "/Quillmoor"}) {
        folder += level;
        if (!os.DirectoryExists(folder)) {
            static_cast<void>(os.DirectoryCreate(folder));
        }
    }
    return folder;
}

}  // namespace Quillmoor
