// The window half of OS: the SDL window, the pump and the window procedure.
#include <SDL.h>

#include <cmath>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/OS.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/foundation/os/WindowMessage.h"
#include "platform/os/EventTranslation.h"
#include "platform/os/InputBackend.h"

namespace Talvek {

namespace {

// The key under which a native window keeps its record, as the Win32 user data did.
constexpr const char* recordKey = "Talvek.WindowHandle";

WindowHandle* record(void* handle) { return static_cast<WindowHandle*>(handle); }

SDL_Window* nativeOf(void* handle) {
    return handle != nullptr ? record(handle)->native : nullptr;
}

void loadIcon(SDL_Window* window, uint32_t icon) {
    if (icon == 0) {
        return;
    }
    std::string path = "Icons/" + std::to_string(icon) + ".bmp";
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr) {
        Log::Warning("%s: no window icon (the file cannot be opened)", path.c_str());
        return;
    }
    SDL_Surface* surface = SDL_LoadBMP_RW(file, 1);
    if (surface == nullptr) {
        Log::Warning("%s: window icon not loaded (%s)", path.c_str(), SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// The display mode a full-screen window switches to: the record's size, the closest the
// display offers.
void applyFullScreenMode(WindowHandle& window) {
    SDL_DisplayMode wanted{};
    wanted.w = window.width;
    wanted.h = window.height;
    SDL_DisplayMode closest{};
    int display = SDL_GetWindowDisplayIndex(window.native);
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest) != nullptr) {
        SDL_SetWindowDisplayMode(window.native, &closest);
    }
}

void stacking(const WindowHandle& window) {
    SDL_SetWindowAlwaysOnTop(window.native, window.fullScreen != 0 ? SDL_TRUE : SDL_FALSE);
}

void showAndFocus(SDL_Window* window) {
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

// The window procedure's own part: what happens to a message that no listener stopped,
// and the activation of a full-screen window, which listeners never see.
void windowProcedure(WindowHandle& window, const Platform::WindowMessage& message) {
    if (message.message == Platform::Message::Activate && window.fullScreen != 0) {
        // A full-screen window gets out of the way when it loses the focus; SDL gives the
        // desktop its display mode back while the window is minimised.
        if (message.wParam == Platform::Inactive) {
            SDL_MinimizeWindow(window.native);
        } else {
            SDL_RestoreWindow(window.native);
            applyFullScreenMode(window);
        }
        return;
    }
    if (DispatchWindowMessage(message.message, message.wParam, message.lParam)) {
        return;
    }
    if (message.message == Platform::Message::Close) {
        window.closed = true;
    }
}

// The record an event belongs to: the window it names, else the pumped one.
WindowHandle* recordOfEvent(const Platform::WindowMessage& message, void* pumped) {
    if (SDL_Window* native = SDL_GetWindowFromID(message.windowId)) {
        if (void* data = SDL_GetWindowData(native, recordKey)) {
            return record(data);
        }
    }
    return record(pumped);
}

void trackWindowState(const SDL_Event& event, void* pumped) {
    if (event.type != SDL_WINDOWEVENT) {
        return;
    }
    Platform::WindowMessage target;
    target.windowId = event.window.windowID;
    WindowHandle* window = recordOfEvent(target, pumped);
    if (window == nullptr) {
        return;
    }
    switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            window->minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            window->minimized = false;
            break;
        default:
            break;
    }
}

}  // namespace

bool OS::WindowCreate(void*& handle, const Vector2& position, const Vector2& size,
                      const std::string& title, WindowStyle style, uint32_t icon) const {
    // Closing the last window must stay a request that the close message carries, not a
    // quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error("window \"%s\": the video system did not start (%s)", title.c_str(), SDL_GetError());
        return false;
    }
    auto* window = new WindowHandle();
    window->x = static_cast<int32_t>(position.X());
    window->y = static_cast<int32_t>(position.Y());
    window->width = static_cast<int32_t>(size.X());
    window->height = static_cast<int32_t>(size.Y());
    window->fullScreen = style == FullScreen ? 1 : 0;
    window->title = title;
    window->ownsNative = true;

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (style == FullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN | SDL_WINDOW_ALWAYS_ON_TOP;
        x = window->x;
        y = window->y;
    }
    window->native = SDL_CreateWindow(title.c_str(), x, y, window->width, window->height, flags);
    if (window->native == nullptr) {
        Log::Error("window \"%s\" (%dx%d) could not be created: %s", title.c_str(), window->width,
                   window->height, SDL_GetError());
        delete window;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_SetWindowData(window->native, recordKey, window);
    loadIcon(window->native, icon);
    if (style == FullScreen) {
        applyFullScreenMode(*window);
    }
    showAndFocus(window->native);
    handle = window;
    return true;
}

bool OS::WindowUpdate(void* const& handle) const {
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) {
        return true;
    }
    Platform::InputBackend& input = Platform::InputBackend::Instance();
    input.HandleEvent(event);
    trackWindowState(event, handle);
    Platform::WindowMessage message;
    if (Platform::TranslateEvent(event, input, message)) {
        if (WindowHandle* window = recordOfEvent(message, handle)) {
            windowProcedure(*window, message);
        }
    }
    return false;
}

void OS::WindowDestroy(void*& handle) const {
    WindowHandle* window = record(handle);
    if (window == nullptr) {
        return;
    }
    // A host's window (wrapped by createWindowHandle_) belongs to the host: only the record goes.
    if (window->native != nullptr && window->ownsNative) {
        SDL_SetWindowData(window->native, recordKey, nullptr);
        SDL_DestroyWindow(window->native);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    delete window;
    handle = nullptr;
}

void OS::WindowMove(void* const& handle, const Vector2& position) const {
    WindowHandle* window = record(handle);
    if (window == nullptr || window->native == nullptr) {
        return;
    }
    window->x = static_cast<int32_t>(position.X());
    window->y = static_cast<int32_t>(position.Y());
    SDL_SetWindowPosition(window->native, window->x, window->y);
    stacking(*window);
}

void OS::WindowResize(void* const& handle, const Vector2& size) const {
    WindowHandle* window = record(handle);
    if (window == nullptr || window->native == nullptr) {
        return;
    }
    window->width = static_cast<int32_t>(size.X());
    window->height = static_cast<int32_t>(size.Y());
    // SDL sizes the client area, so the back buffer maps onto it pixel for pixel.
    SDL_SetWindowSize(window->native, window->width, window->height);
    if (window->fullScreen != 0) {
        applyFullScreenMode(*window);
    }
    stacking(*window);
}

void OS::WindowRestyle(void* const& handle, WindowStyle style) const {
    WindowHandle* window = record(handle);
    if (window == nullptr || window->native == nullptr) {
        return;
    }
    window->fullScreen = style == FullScreen ? 1 : 0;
    if (style == FullScreen) {
        applyFullScreenMode(*window);
        SDL_SetWindowFullscreen(window->native, SDL_WINDOW_FULLSCREEN);
        SDL_SetWindowPosition(window->native, 0, 0);
    } else {
        SDL_SetWindowFullscreen(window->native, 0);
        SDL_SetWindowSize(window->native, window->width, window->height);
        SDL_SetWindowPosition(window->native, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    showAndFocus(window->native);
    stacking(*window);
}

bool OS::WindowClosed(void* const& handle) const {
    return handle != nullptr && record(handle)->closed;
}

bool OS::WindowVisible(void* const& handle) const {
    return WindowFocused(handle) && !record(handle)->minimized;
}

void OS::WindowMinimize(void* const& handle) const {
    if (SDL_Window* native = nativeOf(handle)) {
        SDL_MinimizeWindow(native);
    }
}

void OS::WindowMaximize(void* const& handle) const {
    if (SDL_Window* native = nativeOf(handle)) {
        SDL_MaximizeWindow(native);
    }
}

bool OS::WindowFocused(void* const& handle) const {
    SDL_Window* native = nativeOf(handle);
    return native != nullptr &&
           Platform::InputBackend::Instance().FocusWindow() == SDL_GetWindowID(native);
}

void OS::DesktopResolution(float& width, float& height) const {
    width = 0.0f;
    height = 0.0f;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error("desktop resolution: the video system did not start (%s)", SDL_GetError());
        return;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = static_cast<float>(mode.w);
        height = static_cast<float>(mode.h);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace Talvek

extern "C" void* createWindowHandle_(void* nativeWindow) {
    auto* window = new Talvek::WindowHandle();
    window->native = static_cast<SDL_Window*>(nativeWindow);
    return window;
}

extern "C" void destroyWindowHandle_(void* record) {
    delete static_cast<Talvek::WindowHandle*>(record);
}
