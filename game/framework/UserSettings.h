// The player's own files and the volumes the options screen hands the game: the per-user
// folder, the settings file in it (set by GameMain), and the store of the two volume keys,
// which the game's listener installs while the library loads (game/app/QuillmoorGame.cpp);
// without it a stored volume goes nowhere.
// Threads: the settings path and the volume store are set before the game starts and used on
// the main thread (the options screen stores at the frame seam); UserFolder from any thread.
#pragma once

#include <string>

namespace Quillmoor {

// The per-user settings file ("<documents>/Carvello/Quillmoor/Settings.yml"), set by GameMain;
// empty when there is no per-user folder (then nothing is saved).
extern std::string SettingsFilePath;

// The per-user folder "<documents>/Carvello/Quillmoor", each missing level created (a failure
// to create is left to the writers, which then write nothing). Empty, with nothing created,
// when the operating system reports no documents folder ($HOME unset or empty).
std::string UserFolder();

class VolumeStore {
public:
    using Store = void (*)(bool music, float value);

    // Replaces the store (the game's listener does, once).
    static void Install(Store store) { store_ = store; }
    // Keeps the music (music true) or sound volume for the next settings save.
    static void Keep(bool music, float value) {
        if (store_ != nullptr) {
            store_(music, value);
        }
    }

private:
    static inline Store store_ = nullptr;
};

}  // namespace Quillmoor
