#include "game/app/QuillmoorGame.h"

#include "engine/audio/AudioManager.h"
#include "engine/app/Game.h"
#include "engine/foundation/data/FileSubNode.h"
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

std::string QuillmoorGame::StartupErrorText(SubsystemError error) {
    const char* part = nullptr;
    switch (error) {
    case None:
        return {};
    case WindowError:
        part = "window system.";
        break;
    case GraphicsError:
        part = "graphics system.";
        break;
    case AudioError:
        part = "audio system.";
        break;
    case InputError:
        part = "input system.";
        break;
    case ThreadPoolError:
        part = "thread pool.";
        break;
    case GameStateManagerError:
        part = "game state manager.";
        break;
    }
    if (part == nullptr) {
        part = "engine.";
    }
    return std::string("There was an error with the ") + part;
}

void QuillmoorGame::OnStartupResult(SubsystemError error) {
    startupResult_ = error;
    if (error != None) {
        std::string text = StartupErrorText(error);
        // The window and the graphics start from the settings file: say where it is.
        const std::string note = Talvek::Game::Instance().SettingsFileNote();
        if ((error == WindowError || error == GraphicsError) && !note.empty()) {
            text += "\n" + note;
        }
        Talvek::OS::Instance().ShowMessageBox(text, "An error occurred.");
        return;
    }
    Talvek::AudioManager& audio = Talvek::AudioManager::Instance();
    audio.SoundVolume(soundVolume_);
    audio.MusicVolume(musicVolume_);
}

void QuillmoorGame::OnLoadSettings(Talvek::FileObjectSubNode& settings) {
    const Talvek::Game& game = Talvek::Game::Instance();
    game.SettingNumber(settings, "MusicVolume", musicVolume_, musicVolume_, 0.0f, 1.0f);
    game.SettingNumber(settings, "SoundVolume", soundVolume_, soundVolume_, 0.0f, 1.0f);
}

void QuillmoorGame::OnSaveSettings(Talvek::FileObjectSubNode& settings) {
    settings.AddData("MusicVolume", musicVolume_);
    settings.AddData("SoundVolume", soundVolume_);
}
