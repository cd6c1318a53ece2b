// Turns SDL events into the Win32 window messages that the engine's message listeners
// expect, with Win32's numbers and its packing of wParam and lParam. Main thread only.
#pragma once

#include <cstdint>

#include <SDL_events.h>

namespace Talvek::Platform {

class InputBackend;

// Win32 message numbers the translation produces.
namespace Message {
constexpr uint32_t Move = 0x0003;
constexpr uint32_t Size = 0x0005;
constexpr uint32_t Activate = 0x0006;
constexpr uint32_t Close = 0x0010;
constexpr uint32_t KeyDown = 0x0100;
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t Char = 0x0102;
constexpr uint32_t SysKeyDown = 0x0104;
constexpr uint32_t SysKeyUp = 0x0105;
constexpr uint32_t MouseMove = 0x0200;
constexpr uint32_t LeftButtonDown = 0x0201;
constexpr uint32_t LeftButtonUp = 0x0202;
constexpr uint32_t RightButtonDown = 0x0204;
constexpr uint32_t RightButtonUp = 0x0205;
constexpr uint32_t MiddleButtonDown = 0x0207;
constexpr uint32_t MiddleButtonUp = 0x0208;
constexpr uint32_t MouseWheel = 0x020A;
constexpr uint32_t XButtonDown = 0x020B;
constexpr uint32_t XButtonUp = 0x020C;
constexpr uint32_t MouseHorizontalWheel = 0x020E;
}  // namespace Message

// Size message kinds (wParam of Message::Size) and activation states (of Message::Activate).
constexpr uint32_t SizeRestored = 0;
constexpr uint32_t SizeMinimized = 1;
constexpr uint32_t SizeMaximized = 2;
constexpr uint32_t Inactive = 0;
constexpr uint32_t Active = 1;

// One wheel notch in Win32 units.
constexpr int WheelDelta = 120;

struct WindowMessage {
    uint32_t windowId = 0;   // SDL id of the window it is for; 0 = the application
    uint32_t message = 0;
    uint32_t wParam = 0;
    int32_t lParam = 0;
};

// Packs two 16-bit values as Win32's MAKELPARAM does (low word first).
int32_t PackWords(int low, int high);

// The message of an event; false for events no listener has a Win32 counterpart for.
// The input backend must already have seen the event (button and modifier flags come from it).
// The application's quit request becomes a close message.
bool TranslateEvent(const SDL_Event& event, const InputBackend& input, WindowMessage& out);

}  // namespace Talvek::Platform
