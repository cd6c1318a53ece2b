// Window events as the desktop would deliver them to one of the engine's windows, pushed into
// SDL's queue for the window's next pump: window state, keys (by scancode or by the engine's
// virtual-key code), mouse buttons, motion and the wheel. Main thread, like the pump.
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

// A window event of the kind (focus, minimise, close...) for the window.
inline void PushWindowEvent(void* windowHandle, SDL_WindowEventID kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.windowID = WindowId(windowHandle);
    SDL_PushEvent(&event);
}

// The window gains the keyboard focus.
inline void PushFocus(void* windowHandle) { PushWindowEvent(windowHandle, SDL_WINDOWEVENT_FOCUS_GAINED); }

// The key of the scancode goes down or up in the window.
inline void PushScancode(void* windowHandle, SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId(windowHandle);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

// A mouse button (SDL's numbering) goes down or up in the window, with the cursor at a point of
// its client area (a button event places the cursor).
inline void PushButton(void* windowHandle, uint8_t sdlButton, bool down, int x = 0, int y = 0) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId(windowHandle);
    event.button.button = sdlButton;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

// The cursor moves to a point of the window's client area.
inline void PushMotion(void* windowHandle, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId(windowHandle);
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

// The wheel turns by notches (positive away from the user) over the window.
inline void PushWheel(void* windowHandle, int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId(windowHandle);
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

// Drops every pending event.
inline void FlushEvents() { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

// A key of the virtual-key code goes down or up (the first scancode that maps to it; the left
// one of a sided key such as Control). A code no scancode maps to pushes nothing.
inline void PushKey(void* windowHandle, uint8_t virtualKey, bool down) {
    const Platform::KeyMap& keys = Platform::InputBackend::Instance().Keys();
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const uint8_t mapped = keys.VirtualKey(static_cast<SDL_Scancode>(scancode));
        if (mapped == virtualKey || (mapped != 0 && Platform::KeyMap::Generic(mapped) == virtualKey)) {
            PushScancode(windowHandle, static_cast<SDL_Scancode>(scancode), down);
            return;
        }
    }
}

}  // namespace Talvek::Test
