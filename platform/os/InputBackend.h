// The desktop's input as the window system reports it: which virtual keys and mouse buttons
// are down, where the cursor is and which window has the keyboard focus. It is fed with every
// event the window pump takes, so events pushed with SDL_PushEvent count too (SDL's own state
// tables never see those). Keys count only while one of our windows has the keyboard focus;
// losing the focus releases them. One process-wide instance, used on the main thread only.
#pragma once

#include <array>
#include <cstdint>

#include <SDL_events.h>

#include "platform/os/KeyMap.h"

namespace Talvek::Platform {

class InputBackend {
public:
    static InputBackend& Instance();

    // Updates the state from one event; events of other kinds are ignored.
    void HandleEvent(const SDL_Event& event);

    // True while the virtual key (or mouse button, by its virtual-key code) is down.
    bool KeyDown(uint8_t virtualKey) const { return down_[virtualKey] != 0; }

    // The cursor in screen pixels, as of the last motion, button event or move.
    int CursorX() const { return cursorX_; }
    int CursorY() const { return cursorY_; }
    // Stores a cursor position in screen pixels (the cursor was moved there).
    void Cursor(int x, int y);

    // The SDL id of the window with the keyboard focus; 0 when none of ours has it.
    uint32_t FocusWindow() const { return focusWindow_; }

    const KeyMap& Keys() const { return keyMap_; }

    // Forgets every key, button, the cursor and the focus.
    void Reset();

private:
    void key_(SDL_Scancode scancode, bool down);
    void button_(uint8_t sdlButton, bool down);
    void cursorFromWindow_(uint32_t windowId, int x, int y);
    void releaseKeys_();

    KeyMap keyMap_;
    std::array<uint8_t, 256> down_{};
    int cursorX_ = 0;
    int cursorY_ = 0;
    uint32_t focusWindow_ = 0;
};

// The virtual-key code of an SDL mouse button (SDL counts right as 3, Win32 as 2);
// 0 for buttons Win32 has no code for.
uint8_t MouseButtonKey(uint8_t sdlButton);

}  // namespace Talvek::Platform
