// The settings file "Settings.yml": one object "Settings" with the window size, full screen,
// vertical sync and the keys the listeners add.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/app/Game.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/OS.h"

namespace Talvek {

void Game::LoadSettings(const DataLocation& file) {
    DataFileIOYAML reader;
    // A missing or unparsable file leaves the empty root: every key takes its default.
    (void)reader.Read(file);   // a missing or unreadable file leaves the defaults
    FileObjectSubNode& settings = *reader.Root();

    Vector2 size;
    settings.Data("Width", size.x, 0.0f);
    settings.Data("Height", size.y, 0.0f);
    settings.Data("Fullscreen", fullscreen_, true);
    settings.Data("VSync", vsync_, false);

    for (GameListener* listener : Listeners()) {
        listener->OnLoadSettings(settings);
    }

    if (size.x == 0.0f || size.y == 0.0f) {
        OS::Instance().DesktopResolution(size.x, size.y);
    }
    Size(size);
}

void Game::SaveSettings(const std::string& path) {
    FileObjectSubNode settings;
    settings.Name("Settings");
    settings.AddData("Width", size_.x);
    settings.AddData("Height", size_.y);
    settings.AddData("Fullscreen", fullscreen_);
    settings.AddData("VSync", vsync_);

    for (GameListener* listener : Listeners()) {
        listener->OnSaveSettings(settings);
    }

    DataFileIOYAML writer;
    writer.Root(&settings);

    // Written whole to a temporary file beside the target, then renamed over it: a failed
    // or interrupted write leaves the previous settings in place.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream) {
            Log::Error("%s: cannot be written (%s); the settings were not saved", path.c_str(),
                       std::strerror(errno));
            return;
        }
        writer.Write(stream);
        stream.flush();
        if (!stream) {
            Log::Error("%s: writing failed; the settings were not saved", path.c_str());
            stream.close();
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        Log::Error("%s: cannot be replaced (%s); the settings were not saved", path.c_str(),
                   std::strerror(errno));
        std::remove(temporary.c_str());
    }
}

}  // namespace Talvek
