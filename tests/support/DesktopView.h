// What the window system itself shows of the engine's windows, read back by the tests that
// check the OS layer against it: surface flags, client size, the cursor's visibility; and BMP
// files written and read by the window system's own image code (the window icon's format).
// Main thread.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/os/WindowHandle.h"
#include "tests/support/WindowEvents.h"

namespace Talvek::Test {

// The native window behind an engine window handle (null for none).
inline SDL_Window* NativeOf(void* windowHandle) {
    auto* handle = static_cast<WindowHandle*>(windowHandle);
    return handle != nullptr ? handle->native : nullptr;
}

// True when the window has an OpenGL-capable surface.
inline bool HasGlSurface(void* windowHandle) {
    return (SDL_GetWindowFlags(NativeOf(windowHandle)) & SDL_WINDOW_OPENGL) != 0;
}

// True while the window is full screen.
inline bool IsFullScreen(void* windowHandle) {
    return (SDL_GetWindowFlags(NativeOf(windowHandle)) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The client size in pixels.
inline void ClientSize(void* windowHandle, int& width, int& height) {
    SDL_GetWindowSize(NativeOf(windowHandle), &width, &height);
}

// True while the cursor is shown.
inline bool CursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

// An event no window message stands for (the pump takes it and reports it as handled).
inline void PushOtherEvent() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

// Writes a blank width x height 32-bit BMP; false when it cannot be written.
inline bool WriteBlankBmp(const std::string& path, int width, int height) {
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (image == nullptr) {
        return false;
    }
    const bool written = SDL_SaveBMP(image, path.c_str()) == 0;
    SDL_FreeSurface(image);
    return written;
}

// Reads a BMP as the window icon loader does: rgba := width x height pixels, rows top first,
// four bytes R, G, B, A each. False when the bytes are not a BMP it reads.
inline bool DecodeBmp(const void* bytes, size_t size, int& width, int& height, std::vector<uint8_t>& rgba) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    SDL_Surface* loaded = stream != nullptr ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    SDL_Surface* converted = loaded != nullptr ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (converted != nullptr) {
        width = converted->w;
        height = converted->h;
        rgba.resize(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y) {
            std::memcpy(rgba.data() + size_t(y) * size_t(width) * 4,
                        static_cast<const uint8_t*>(converted->pixels) + size_t(y) * size_t(converted->pitch),
                        size_t(width) * 4);
        }
        SDL_FreeSurface(converted);
    }
    if (loaded != nullptr) {
        SDL_FreeSurface(loaded);
    }
    return converted != nullptr;
}

}  // namespace Talvek::Test
