#include "platform/os/InputBackend.h"

#include <SDL_video.h>

namespace Talvek::Platform {

namespace {

bool isMouseButtonKey(int virtualKey) {
    return virtualKey == VirtualKey::LeftButton || virtualKey == VirtualKey::RightButton ||
           virtualKey == VirtualKey::MiddleButton || virtualKey == VirtualKey::XButton1 ||
           virtualKey == VirtualKey::XButton2;
}

}  // namespace

uint8_t MouseButtonKey(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return VirtualKey::LeftButton;
        case SDL_BUTTON_RIGHT:
            return VirtualKey::RightButton;
        case SDL_BUTTON_MIDDLE:
            return VirtualKey::MiddleButton;
        case SDL_BUTTON_X1:
            return VirtualKey::XButton1;
        case SDL_BUTTON_X2:
            return VirtualKey::XButton2;
        default:
            return 0;
    }
}

InputBackend& InputBackend::Instance() {
    static InputBackend instance;
    return instance;
}

void InputBackend::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key_(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            button_(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
            cursorFromWindow_(event.button.windowID, event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION:
            cursorFromWindow_(event.motion.windowID, event.motion.x, event.motion.y);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                focusWindow_ = event.window.windowID;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
                       event.window.windowID == focusWindow_) {
                focusWindow_ = 0;
                releaseKeys_();
            }
            break;
        default:
            break;
    }
}

void InputBackend::Cursor(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
}

void InputBackend::Reset() {
    down_.fill(0);
    cursorX_ = 0;
    cursorY_ = 0;
    focusWindow_ = 0;
}

void InputBackend::key_(SDL_Scancode scancode, bool down) {
    // Keys typed while another program has the focus are none of the game's business.
    if (focusWindow_ == 0) {
        return;
    }
    uint8_t virtualKey = keyMap_.VirtualKey(scancode);
    if (virtualKey == 0) {
        return;
    }
    down_[virtualKey] = down ? 1 : 0;
    uint8_t generic = KeyMap::Generic(virtualKey);
    if (generic != virtualKey) {
        // The generic code is down while either side is.
        uint8_t left = 0, right = 0;
        switch (generic) {
            case VirtualKey::Shift:
                left = VirtualKey::LeftShift, right = VirtualKey::RightShift;
                break;
            case VirtualKey::Control:
                left = VirtualKey::LeftControl, right = VirtualKey::RightControl;
                break;
            default:
                left = VirtualKey::LeftMenu, right = VirtualKey::RightMenu;
                break;
        }
        down_[generic] = (down_[left] | down_[right]) != 0 ? 1 : 0;
    }
}

void InputBackend::button_(uint8_t sdlButton, bool down) {
    uint8_t virtualKey = MouseButtonKey(sdlButton);
    if (virtualKey != 0) {
        down_[virtualKey] = down ? 1 : 0;
    }
}

void InputBackend::cursorFromWindow_(uint32_t windowId, int x, int y) {
    // Events carry client coordinates; the stored cursor is in screen pixels. An event
    // without a known window is taken as already in screen pixels.
    int left = 0, top = 0;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
        SDL_GetWindowPosition(window, &left, &top);
    }
    Cursor(left + x, top + y);
}

void InputBackend::releaseKeys_() {
    for (int virtualKey = 0; virtualKey < 256; ++virtualKey) {
        if (!isMouseButtonKey(virtualKey)) {
            down_[virtualKey] = 0;
        }
    }
}

}  // namespace Talvek::Platform
