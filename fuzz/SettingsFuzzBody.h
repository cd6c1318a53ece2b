// What the settings fuzz target does with one input: "Settings.yml" read through the settings
// file's checks, then every key the game reads taken as the game takes it: the window keys by
// the game object, the volumes as the game's listener reads them. Shared by the libFuzzer
// target and the test that replays the kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/app/SettingsFile.h"
#include "engine/foundation/data/FileSubNode.h"
#include "fuzz/FuzzInput.h"

namespace Talvek::Fuzz {

inline void FuzzSettings(const uint8_t* data, size_t size) {
    SettingsFile file;
    file.Read(InputLocation(data, size, "Settings.yml"));
    const FileObjectSubNode& settings = file.Root();
    volatile bool flags = file.Flag(settings, "Fullscreen", true) && file.Flag(settings, "VSync", false);
    float width = 0.0f;
    float height = 0.0f;
    float music = 1.0f;
    float sound = 1.0f;
    file.Number(settings, "Width", width, 0.0f, 320.0f, 16384.0f, true, "the desktop size");
    file.Number(settings, "Height", height, 0.0f, 320.0f, 16384.0f, true, "the desktop size");
    file.Number(settings, "MusicVolume", music, music, 0.0f, 1.0f);
    file.Number(settings, "SoundVolume", sound, sound, 0.0f, 1.0f);
    volatile float sum = width + height + music + sound;
    static_cast<void>(flags);
    static_cast<void>(sum);
    if (file.Unparsed() && file.UnparsedText().size() > SettingsFile::MaxSize) {
        __builtin_trap();   // the kept text is bounded whatever the file's size
    }
}

}  // namespace Talvek::Fuzz
