// The record behind the opaque window handle (a void*) that the window operations of OS take.
// Its first member is the native window, so graphics, audio and the mouse reach it by casting
// the handle. Made by OS::WindowCreate, or by createWindowHandle_ for a window a host made.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace Talvek {

struct WindowHandle {
    SDL_Window* native = nullptr;
    int32_t x = 0;           // top-left position as last placed
    int32_t y = 0;
    int32_t width = 0;       // client size
    int32_t height = 0;
    int32_t fullScreen = 0;  // the current window style: 0 windowed, 1 full screen
    bool closed = false;     // set once the window was asked to close
    std::string title;
    // Kept from the window events the pump sees (events pushed by tests included).
    bool minimized = false;
    // True when OS::WindowCreate made the native window (and started SDL's video for it).
    bool ownsNative = false;
};

}  // namespace Talvek

// Wraps a window created elsewhere (all numbers 0, not closed, empty title); the result is
// the opaque handle, freed with destroyWindowHandle_.
extern "C" void* createWindowHandle_(void* nativeWindow);
// Frees a record made by createWindowHandle_ (null allowed); the native window stays.
extern "C" void destroyWindowHandle_(void* record);
