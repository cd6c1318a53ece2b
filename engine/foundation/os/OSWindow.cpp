// The window half of OS: the native window, the pump and the window procedure.
#include <memory>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/OS.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/foundation/os/WindowMessage.h"
#include "platform/os/Desktop.h"
#include "platform/os/EventTranslation.h"
#include "platform/os/InputBackend.h"
#include "platform/os/NativeWindow.h"

namespace Talvek {

namespace {

WindowHandle* record(void* handle) { return static_cast<WindowHandle*>(handle); }

SDL_Window* nativeOf(void* handle) {
    return handle != nullptr ? record(handle)->native : nullptr;
}

void loadIcon(SDL_Window* window, uint32_t icon) {
    if (icon == 0) {
        return;
    }
    std::string path = "Icons/" + std::to_string(icon) + ".bmp";
    std::string problem;
    if (!Platform::LoadIcon(window, path, problem)) {
        Log::Warning("%s: %s", path.c_str(), problem.c_str());
    }
}

// The display mode a full-screen window switches to: the record's size, the closest the
// display offers.
void applyFullScreenMode(WindowHandle& window) {
    Platform::ApplyFullScreenMode(window.native, window.width, window.height);
}

void stacking(const WindowHandle& window) { Platform::KeepOnTop(window.native, window.fullScreen != 0); }

// The window procedure's own part: what happens to a message that no listener stopped,
// and the activation of a full-screen window, which listeners never see.
void windowProcedure(WindowHandle& window, const Platform::WindowMessage& message) {
    if (message.message == Platform::Message::Activate && window.fullScreen != 0) {
        // A full-screen window gets out of the way when it loses the focus; SDL gives the
        // desktop its display mode back while the window is minimised.
        if (message.wParam == Platform::Inactive) {
            Platform::MinimizeWindow(window.native);
        } else {
            Platform::RestoreWindow(window.native);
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

// The record of the window an event names, else the pumped one.
WindowHandle* recordOfWindow(uint32_t windowId, void* pumped) {
    if (void* data = Platform::RecordOf(windowId)) {
        return record(data);
    }
    return record(pumped);
}

void trackWindowState(const Platform::PumpedEvent& event, void* pumped) {
    if (event.visibility == Platform::PumpedEvent::Visibility::Unchanged) {
        return;
    }
    if (WindowHandle* window = recordOfWindow(event.windowId, pumped)) {
        window->minimized = event.visibility == Platform::PumpedEvent::Visibility::Minimized;
    }
}

}  // namespace

bool OS::WindowCreate(void*& handle, const Vector2& position, const Vector2& size,
                      const std::string& title, WindowStyle style, uint32_t icon) const {
    std::string error;
    if (!Platform::StartVideo(error)) {
        Log::Error("window \"%s\": the video system did not start (%s)", title.c_str(), error.c_str());
        return false;
    }
    auto window = std::make_unique<WindowHandle>();
    window->x = static_cast<int32_t>(position.X());
    window->y = static_cast<int32_t>(position.Y());
    window->width = static_cast<int32_t>(size.X());
    window->height = static_cast<int32_t>(size.Y());
    window->fullScreen = style == FullScreen ? 1 : 0;
    window->title = title;
    window->ownsNative = true;

    window->native = Platform::OpenWindow(title, window->x, window->y, window->width, window->height,
                                          style == FullScreen, error);
    if (window->native == nullptr) {
        Log::Error("window \"%s\" (%dx%d) could not be created: %s", title.c_str(), window->width,
                   window->height, error.c_str());
        Platform::StopVideo();
        return false;
    }
    Platform::AttachRecord(window->native, window.get());
    loadIcon(window->native, icon);
    if (style == FullScreen) {
        applyFullScreenMode(*window);
    }
    Platform::ShowAndFocus(window->native);
    handle = window.release();
    return true;
}

bool OS::WindowUpdate(void* const& handle) const {
    Platform::PumpedEvent event;
    if (!Platform::PumpEvent(event)) {
        return true;
    }
    trackWindowState(event, handle);
    if (event.translated) {
        if (WindowHandle* window = recordOfWindow(event.message.windowId, handle)) {
            windowProcedure(*window, event.message);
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
        Platform::CloseWindow(window->native);
        Platform::StopVideo();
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
    Platform::PlaceWindow(window->native, window->x, window->y);
    stacking(*window);
}

void OS::WindowResize(void* const& handle, const Vector2& size) const {
    WindowHandle* window = record(handle);
    if (window == nullptr || window->native == nullptr) {
        return;
    }
    window->width = static_cast<int32_t>(size.X());
    window->height = static_cast<int32_t>(size.Y());
    // The client area is sized, so the back buffer maps onto it pixel for pixel.
    Platform::SizeWindow(window->native, window->width, window->height);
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
        Platform::SetFullScreen(window->native, true);
        Platform::PlaceWindow(window->native, 0, 0);
    } else {
        Platform::SetFullScreen(window->native, false);
        Platform::SizeWindow(window->native, window->width, window->height);
        Platform::CenterWindow(window->native);
    }
    Platform::ShowAndFocus(window->native);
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
        Platform::MinimizeWindow(native);
    }
}

void OS::WindowMaximize(void* const& handle) const {
    if (SDL_Window* native = nativeOf(handle)) {
        Platform::MaximizeWindow(native);
    }
}

bool OS::WindowFocused(void* const& handle) const {
    SDL_Window* native = nativeOf(handle);
    return native != nullptr &&
           Platform::InputBackend::Instance().FocusWindow() == Platform::WindowId(native);
}

void OS::DesktopResolution(float& width, float& height) const {
    int w = 0, h = 0;
    std::string error;
    if (!Platform::DesktopSize(w, h, error)) {
        Log::Error("desktop resolution: the video system did not start (%s)", error.c_str());
    }
    width = static_cast<float>(w);
    height = static_cast<float>(h);
}

std::string OS::DisplayProblem() const { return Platform::DisplayProblem(); }

}  // namespace Talvek

extern "C" void* createWindowHandle_(void* nativeWindow) {
    auto* window = new Talvek::WindowHandle();
    window->native = static_cast<SDL_Window*>(nativeWindow);
    return window;
}

extern "C" void destroyWindowHandle_(void* record) {
    delete static_cast<Talvek::WindowHandle*>(record);
}
