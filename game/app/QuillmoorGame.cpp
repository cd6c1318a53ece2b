#include "game/app/QuillmoorGame.h"

#include "engine/audio/AudioManager.h"
#include "engine/app/Game.h"
#include "engine/foundation/data/FileSubNode.h"
#include "engine/foundation/os/OS.h"

namespace Quillmoor {

namespace {

// The options screen's volumes land in the listener's two keys.
const bool volumeStoreInstalled = [] {
    VolumeStore::Install([](bool music, float value) {
        QuillmoorGame& game = QuillmoorGame::Instance();
        (music ? game.musicVolume_ : game.soundVolume_) = value;
    });
    return true;
}();

}  // namespace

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
