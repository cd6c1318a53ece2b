// What the gesture-settings fuzz target does with one input: the bytes up to the first zero
// are a settings text, the rest a template text; both are read, and a fixed zig-zag stroke is
// judged under them to the end. Shared by the libFuzzer target and the normal suite, which
// replays the kept inputs, so a crash found once stays a regression case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/gestures/GestureRecognizer.h"
#include "game/gestures/GestureSettings.h"

namespace Quillmoor::Fuzz {

inline void FuzzGestureSettings(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    GestureSettings settings;
    (void)settings.ReadSettings(input.substr(0, split));
    if (split != std::string::npos) {
        settings.templates.push_back(GestureSettings::ReadTemplate(input.substr(split + 1)));
    }
    GestureRecognizer recognizer;
    recognizer.Init(&settings);
    const GesturePoints stroke = {{0, 0.75f}, {-0.15f, 0.3f}, {-0.3f, -0.125f}, {0, 0},
                                  {0.3f, 0.125f}, {0.15f, -0.3f}, {0, -0.75f}};
    if (recognizer.Submit(stroke)) {
        GestureResult result;
        for (int step = 0; step < 64 && !recognizer.PopResult(result); ++step) {
            recognizer.RunStep();
        }
    }
}

}  // namespace Quillmoor::Fuzz
