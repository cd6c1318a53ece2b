#include "platform/os/NativeWindow.h"

#include <SDL.h>

#include "platform/os/InputBackend.h"

namespace Talvek::Platform {

namespace {

// The key under which a native window keeps its record, as the Win32 user data did.
constexpr const char* recordKey = "Talvek.WindowHandle";

}  // namespace

SDL_Window* OpenWindow(const std::string& title, int x, int y, int width, int height,
                       bool fullScreen, std::string& error) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN | SDL_WINDOW_ALWAYS_ON_TOP;
    } else {
        x = SDL_WINDOWPOS_CENTERED;
        y = SDL_WINDOWPOS_CENTERED;
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (window == nullptr) {
        error = SDL_GetError();
    }
    return window;
}

void CloseWindow(SDL_Window* window) {
    SDL_SetWindowData(window, recordKey, nullptr);
    SDL_DestroyWindow(window);
}

void AttachRecord(SDL_Window* window, void* record) { SDL_SetWindowData(window, recordKey, record); }

void* RecordOf(uint32_t windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    return window != nullptr ? SDL_GetWindowData(window, recordKey) : nullptr;
}

uint32_t WindowId(SDL_Window* window) { return SDL_GetWindowID(window); }

bool LoadIcon(SDL_Window* window, const std::string& path, std::string& problem) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr) {
        problem = "no window icon (the file cannot be opened)";
        return false;
    }
    SDL_Surface* surface = SDL_LoadBMP_RW(file, 1);
    if (surface == nullptr) {
        problem = std::string("window icon not loaded (") + SDL_GetError() + ")";
        return false;
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
    return true;
}

void ApplyFullScreenMode(SDL_Window* window, int width, int height) {
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest{};
    int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest) != nullptr) {
        SDL_SetWindowDisplayMode(window, &closest);
    }
}

void KeepOnTop(SDL_Window* window, bool onTop) {
    SDL_SetWindowAlwaysOnTop(window, onTop ? SDL_TRUE : SDL_FALSE);
}

void ShowAndFocus(SDL_Window* window) {
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

void MinimizeWindow(SDL_Window* window) { SDL_MinimizeWindow(window); }

void MaximizeWindow(SDL_Window* window) { SDL_MaximizeWindow(window); }

void RestoreWindow(SDL_Window* window) { SDL_RestoreWindow(window); }

void PlaceWindow(SDL_Window* window, int x, int y) { SDL_SetWindowPosition(window, x, y); }

void CenterWindow(SDL_Window* window) {
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SizeWindow(SDL_Window* window, int width, int height) { SDL_SetWindowSize(window, width, height); }

void SetFullScreen(SDL_Window* window, bool fullScreen) {
    SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
}

void ClientSize(SDL_Window* window, int& width, int& height) { SDL_GetWindowSize(window, &width, &height); }

void ClientOrigin(SDL_Window* window, int& left, int& top) { SDL_GetWindowPosition(window, &left, &top); }

bool PumpEvent(PumpedEvent& out) {
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) {
        return false;
    }
    out = PumpedEvent();
    InputBackend& input = InputBackend::Instance();
    input.HandleEvent(event);
    if (event.type == SDL_WINDOWEVENT) {
        out.windowId = event.window.windowID;
        switch (event.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
                out.visibility = PumpedEvent::Visibility::Minimized;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                out.visibility = PumpedEvent::Visibility::Restored;
                break;
            default:
                break;
        }
    }
    out.translated = TranslateEvent(event, input, out.message);
    return true;
}

}  // namespace Talvek::Platform
