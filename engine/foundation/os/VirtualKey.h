// The Win32 virtual-key codes by which the engine and the game name keys (Keyboard queries
// take these numbers; the OS layer maps SDL's scancodes onto them).
#pragma once

#include <cstdint>

namespace Talvek::VirtualKey {

constexpr uint8_t Backspace = 0x08;
constexpr uint8_t Tab = 0x09;
constexpr uint8_t Return = 0x0D;
constexpr uint8_t Shift = 0x10;
constexpr uint8_t Control = 0x11;
constexpr uint8_t Alt = 0x12;
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t Space = 0x20;
constexpr uint8_t Left = 0x25;
constexpr uint8_t Up = 0x26;
constexpr uint8_t Right = 0x27;
constexpr uint8_t Down = 0x28;
constexpr uint8_t Delete = 0x2E;
constexpr uint8_t F1 = 0x70;
constexpr uint8_t LeftShift = 0xA0;
constexpr uint8_t RightShift = 0xA1;
constexpr uint8_t LeftControl = 0xA2;
constexpr uint8_t RightControl = 0xA3;
constexpr uint8_t LeftAlt = 0xA4;
constexpr uint8_t RightAlt = 0xA5;

}  // namespace Talvek::VirtualKey
