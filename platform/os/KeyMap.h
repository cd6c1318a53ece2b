// Maps SDL scancodes to the Win32 virtual-key codes the engine and the game use.
// Built once at start-up; read-only afterwards, so any thread may read it.
#pragma once

#include <array>
#include <cstdint>

#include <SDL_scancode.h>

namespace Talvek::Platform {

// The Win32 virtual-key codes the platform layer itself refers to.
namespace VirtualKey {
constexpr uint8_t LeftButton = 0x01;
constexpr uint8_t RightButton = 0x02;
constexpr uint8_t MiddleButton = 0x04;
constexpr uint8_t XButton1 = 0x05;
constexpr uint8_t XButton2 = 0x06;
constexpr uint8_t Shift = 0x10;
constexpr uint8_t Control = 0x11;
constexpr uint8_t Menu = 0x12;  // Alt
constexpr uint8_t F10 = 0x79;
constexpr uint8_t LeftShift = 0xA0;
constexpr uint8_t RightShift = 0xA1;
constexpr uint8_t LeftControl = 0xA2;
constexpr uint8_t RightControl = 0xA3;
constexpr uint8_t LeftMenu = 0xA4;
constexpr uint8_t RightMenu = 0xA5;
}  // namespace VirtualKey

class KeyMap {
public:
    KeyMap();

    // The virtual-key code of a scancode, or 0 when the engine has no key for it
    // (also for scancodes out of range).
    uint8_t VirtualKey(SDL_Scancode scancode) const;
    // The generic code of a sided key (left or right Shift gives Shift); other keys unchanged.
    static uint8_t Generic(uint8_t virtualKey);

private:
    std::array<uint8_t, SDL_NUM_SCANCODES> keys_{};   // 0 = unmapped
};

}  // namespace Talvek::Platform
