// Window events as the desktop would deliver them to one of the engine's windows, pushed into
// SDL's queue for the window's next pump: keyboard focus, and keys named by the engine's
// virtual-key codes. Main thread, like the pump.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/foundation/os/WindowHandle.h"
#include "platform/os/InputBackend.h"

namespace Talvek::Test {

// The SDL id of the window behind an engine window handle (0 for none).
inline uint32_t WindowId(void* windowHandle) {
    auto* handle = static_cast<WindowHandle*>(windowHandle);
    return handle != nullptr && handle->native != nullptr ? SDL_GetWindowID(handle->native) : 0;
}

// The window gains the keyboard focus.
inline void PushFocus(void* windowHandle) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    event.window.windowID = WindowId(windowHandle);
    SDL_PushEvent(&event);
}

// A key of the virtual-key code goes down or up (the first scancode that maps to it; the left
// one of a sided key such as Control). A code no scancode maps to pushes nothing.
inline void PushKey(void* windowHandle, uint8_t virtualKey, bool down) {
    const Platform::KeyMap& keys = Platform::InputBackend::Instance().Keys();
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const uint8_t mapped = keys.VirtualKey(static_cast<SDL_Scancode>(scancode));
        if (mapped == virtualKey || (mapped != 0 && Platform::KeyMap::Generic(mapped) == virtualKey)) {
            SDL_Event event{};
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.windowID = WindowId(windowHandle);
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
            SDL_PushEvent(&event);
            return;
        }
    }
}

}  // namespace Talvek::Test
