#include "platform/os/EventTranslation.h"

#include <cmath>

#include <SDL_video.h>

#include "platform/os/InputBackend.h"

namespace Talvek::Platform {

namespace {

// Win32's MK_ flags: the buttons and modifiers down while a mouse message is sent.
uint32_t mouseKeyFlags(const InputBackend& input) {
    uint32_t flags = 0;
    if (input.KeyDown(VirtualKey::LeftButton)) flags |= 0x0001;
    if (input.KeyDown(VirtualKey::RightButton)) flags |= 0x0002;
    if (input.KeyDown(VirtualKey::Shift)) flags |= 0x0004;
    if (input.KeyDown(VirtualKey::Control)) flags |= 0x0008;
    if (input.KeyDown(VirtualKey::MiddleButton)) flags |= 0x0010;
    if (input.KeyDown(VirtualKey::XButton1)) flags |= 0x0020;
    if (input.KeyDown(VirtualKey::XButton2)) flags |= 0x0040;
    return flags;
}

// A wheel delta in Win32 units, positive away from the user. Pushed events often fill
// only the whole notches, real ones also the precise value.
int wheelDelta(float precise, int notches, bool flipped) {
    long delta = precise != 0.0f ? std::lround(precise * WheelDelta)
                                 : static_cast<long>(notches) * WheelDelta;
    if (flipped) {
        delta = -delta;
    }
    if (delta > 32767) delta = 32767;
    if (delta < -32768) delta = -32768;
    return static_cast<int>(delta);
}

uint32_t withHighWord(uint32_t low, int high) {
    return (low & 0xFFFFu) | (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}

// Wheel messages carry the cursor in screen pixels, unlike the other mouse messages.
bool translateWheel(const SDL_MouseWheelEvent& wheel, const InputBackend& input,
                    WindowMessage& out) {
    bool flipped = wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
    out.windowId = wheel.windowID;
    out.lParam = PackWords(input.CursorX(), input.CursorY());
    if (wheel.y != 0 || wheel.preciseY != 0.0f) {
        out.message = Message::MouseWheel;
        out.wParam = withHighWord(mouseKeyFlags(input), wheelDelta(wheel.preciseY, wheel.y, flipped));
        return true;
    }
    if (wheel.x != 0 || wheel.preciseX != 0.0f) {
        out.message = Message::MouseHorizontalWheel;
        out.wParam = withHighWord(mouseKeyFlags(input), wheelDelta(wheel.preciseX, wheel.x, flipped));
        return true;
    }
    return false;
}

bool translateButton(const SDL_MouseButtonEvent& button, const InputBackend& input,
                     WindowMessage& out) {
    bool down = button.type == SDL_MOUSEBUTTONDOWN;
    out.windowId = button.windowID;
    out.lParam = PackWords(button.x, button.y);
    out.wParam = mouseKeyFlags(input);
    switch (button.button) {
        case SDL_BUTTON_LEFT:
            out.message = down ? Message::LeftButtonDown : Message::LeftButtonUp;
            return true;
        case SDL_BUTTON_RIGHT:
            out.message = down ? Message::RightButtonDown : Message::RightButtonUp;
            return true;
        case SDL_BUTTON_MIDDLE:
            out.message = down ? Message::MiddleButtonDown : Message::MiddleButtonUp;
            return true;
        case SDL_BUTTON_X1:
        case SDL_BUTTON_X2:
            out.message = down ? Message::XButtonDown : Message::XButtonUp;
            out.wParam = withHighWord(out.wParam, button.button == SDL_BUTTON_X1 ? 1 : 2);
            return true;
        default:
            return false;
    }
}

bool translateKey(const SDL_KeyboardEvent& key, const InputBackend& input, WindowMessage& out) {
    uint8_t virtualKey = input.Keys().VirtualKey(key.keysym.scancode);
    if (virtualKey == 0) {
        return false;
    }
    bool down = key.type == SDL_KEYDOWN;
    // Alt combinations and F10 are system keys on Win32.
    bool system = (key.keysym.mod & KMOD_ALT) != 0 || virtualKey == VirtualKey::F10;
    out.windowId = key.windowID;
    out.message = down ? (system ? Message::SysKeyDown : Message::KeyDown)
                       : (system ? Message::SysKeyUp : Message::KeyUp);
    out.wParam = virtualKey;
    // Repeat count 1, the scancode, bit 30 = was down before, bit 31 = going up.
    uint32_t bits = 1u | ((static_cast<uint32_t>(key.keysym.scancode) & 0xFFu) << 16);
    if (!down || key.repeat != 0) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    out.lParam = static_cast<int32_t>(bits);
    return true;
}

// The first character of a UTF-8 text, as a code point; 0 when the text is empty or broken.
uint32_t firstCodePoint(const char* text) {
    auto byte = [&](int i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(0);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0) {
        return 0;
    }
    uint32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    return codePoint;
}

bool translateWindow(const SDL_WindowEvent& window, WindowMessage& out) {
    out.windowId = window.windowID;
    switch (window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.message = Message::Close;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.message = Message::Activate;
            out.wParam = window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? Active : Inactive;
            return true;
        case SDL_WINDOWEVENT_MOVED:
            out.message = Message::Move;
            out.lParam = PackWords(window.data1, window.data2);
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.message = Message::Size;
            out.wParam = SizeRestored;
            out.lParam = PackWords(window.data1, window.data2);
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            out.message = Message::Size;
            out.wParam = SizeMinimized;
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            out.message = Message::Size;
            out.wParam = window.event == SDL_WINDOWEVENT_MAXIMIZED ? SizeMaximized : SizeRestored;
            int width = 0, height = 0;
            if (SDL_Window* native = SDL_GetWindowFromID(window.windowID)) {
                SDL_GetWindowSize(native, &width, &height);
            }
            out.lParam = PackWords(width, height);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

int32_t PackWords(int low, int high) {
    return static_cast<int32_t>(withHighWord(static_cast<uint16_t>(low), high));
}

bool TranslateEvent(const SDL_Event& event, const InputBackend& input, WindowMessage& out) {
    out = WindowMessage{};
    switch (event.type) {
        case SDL_QUIT:
            out.message = Message::Close;
            return true;
        case SDL_WINDOWEVENT:
            return translateWindow(event.window, out);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return translateKey(event.key, input, out);
        case SDL_TEXTINPUT: {
            uint32_t codePoint = firstCodePoint(event.text.text);
            if (codePoint == 0) {
                return false;
            }
            out.windowId = event.text.windowID;
            out.message = Message::Char;
            out.wParam = codePoint;
            out.lParam = 1;
            return true;
        }
        case SDL_MOUSEMOTION:
            out.windowId = event.motion.windowID;
            out.message = Message::MouseMove;
            out.wParam = mouseKeyFlags(input);
            out.lParam = PackWords(event.motion.x, event.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return translateButton(event.button, input, out);
        case SDL_MOUSEWHEEL:
            return translateWheel(event.wheel, input, out);
        default:
            return false;
    }
}

}  // namespace Talvek::Platform
