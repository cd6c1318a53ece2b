// The game's listener on the engine: turns the start-up result into an error message or
// into the saved volumes, keeps the result for GameMain's exit code, and keeps the two volume
// keys of "Settings.yml". One shared instance, created by whoever asks first (GameMain or the
// options screen); main thread.
#pragma once

#include <string>

#include "engine/app/GameListener.h"
#include "engine/foundation/templates/Singleton.h"

class QuillmoorGame : public Talvek::GameListener, public Talvek::Singleton<QuillmoorGame> {
public:
    void OnStartup() override {}
    // Shows "There was an error with the ..." for a failed start-up, else applies the volumes;
    // either way the code is kept (StartupResult).
    void OnStartupResult(SubsystemError error) override;
    void OnShutdown() override {}
    void OnReserved0(void*) override {}
    void OnReserved1(void*) override {}
    // Reads "MusicVolume" and "SoundVolume"; a missing key keeps the current value.
    void OnLoadSettings(Talvek::FileObjectSubNode& settings) override;
    // Writes "MusicVolume" and "SoundVolume".
    void OnSaveSettings(Talvek::FileObjectSubNode& settings) override;

    // The message shown for a start-up error code (empty for 0).
    static std::string StartupErrorText(SubsystemError error);
    // The code of the last start-up result (None before any start).
    SubsystemError StartupResult() const { return startupResult_; }

    // Written by the options screen before it saves the settings.
    float musicVolume_ = 1.0f;
    float soundVolume_ = 1.0f;

private:
    friend class Talvek::Singleton<QuillmoorGame>;
    QuillmoorGame() = default;

    SubsystemError startupResult_ = None;
};

namespace Quillmoor {

// The per-user settings file ("<documents>/Carvello/Quillmoor/Settings.yml"), set by GameMain;
// empty when there is no per-user folder (then nothing is saved).
extern std::string SettingsFilePath;

// The per-user folder "<documents>/Carvello/Quillmoor", each missing level created (a failure
// to create is left to the writers, which then write nothing). Empty, with nothing created,
// when the operating system reports no documents folder ($HOME unset or empty).
std::string UserFolder();

}  // namespace Quillmoor
