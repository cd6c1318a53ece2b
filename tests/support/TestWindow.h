// An open 800x600 engine window under the offscreen driver, with an empty event queue and no
// input state left by earlier tests, and the keyboard and mouse of WindowEvents.h aimed at it.
// The input state is reset again when it closes. Main thread.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/foundation/os/Window.h"
#include "engine/foundation/os/WindowHandle.h"
#include "platform/os/InputBackend.h"
#include "tests/support/WindowEvents.h"

namespace Talvek::Test {

class TestWindow {
public:
    TestWindow() {
        Platform::InputBackend::Instance().Reset();
        opened_ = window_.Startup();
        EXPECT_TRUE(opened_) << "the offscreen window did not open";
        FlushEvents();
    }
    ~TestWindow() {
        window_.Shutdown();
        Platform::InputBackend::Instance().Reset();
    }

    Window& window() { return window_; }
    void* handle() const { return window_.Handle(); }
    SDL_Window* native() const { return static_cast<WindowHandle*>(window_.Handle())->native; }
    uint32_t id() const { return opened_ ? WindowId(handle()) : 0; }

    void windowEvent(SDL_WindowEventID kind) { PushWindowEvent(handle(), kind); }
    void key(SDL_Scancode scancode, bool down) { PushScancode(handle(), scancode, down); }
    void button(uint8_t sdlButton, bool down) { PushButton(handle(), sdlButton, down); }
    // The cursor to a point of the client area.
    void motion(int x, int y) { PushMotion(handle(), x, y); }
    void wheel(int notches) { PushWheel(handle(), notches); }
    // The native window's top-left corner in screen pixels.
    void origin(int& left, int& top) const { SDL_GetWindowPosition(native(), &left, &top); }
    // Pumps until the queue is empty.
    void pump() {
        while (!window_.Update()) {
        }
    }

private:
    Window window_{"Test window", Vector2(0, 0), Vector2(800, 600), OSBase<OS>::Windowed, 0};
    bool opened_ = false;
};

}  // namespace Talvek::Test
