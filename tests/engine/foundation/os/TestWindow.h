// An open 800x600 window under the offscreen driver, with an empty event queue and no input
// state left by earlier tests, and helpers that inject events the way the desktop would.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/foundation/os/Window.h"
#include "engine/foundation/os/WindowHandle.h"
#include "platform/os/InputBackend.h"

namespace Talvek::Test {

class TestWindow {
public:
    TestWindow() {
        Platform::InputBackend::Instance().Reset();
        opened_ = window_.Startup();
        EXPECT_TRUE(opened_) << "the offscreen window did not open";
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ~TestWindow() {
        window_.Shutdown();
        Platform::InputBackend::Instance().Reset();
    }

    Window& window() { return window_; }
    void* handle() const { return window_.Handle(); }
    SDL_Window* native() const { return static_cast<WindowHandle*>(window_.Handle())->native; }
    uint32_t id() const { return opened_ ? SDL_GetWindowID(native()) : 0; }

    void windowEvent(SDL_WindowEventID kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        event.window.windowID = id();
        SDL_PushEvent(&event);
    }
    void key(SDL_Scancode scancode, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
    }
    void button(uint8_t sdlButton, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id();
        event.button.button = sdlButton;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    // The cursor to a point of the client area.
    void motion(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id();
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }
    void wheel(int notches) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = id();
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&event);
    }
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
