#include "platform/os/KeyMap.h"

namespace Talvek::Platform {

namespace {

struct KeyPair {
    SDL_Scancode scancode;
    uint8_t virtualKey;
};

// Keys whose codes do not follow from a range. Codes are the US-layout positions,
// as Win32 reports them for a US keyboard.
constexpr KeyPair singleKeys[] = {
    {SDL_SCANCODE_RETURN, 0x0D},       {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},        {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},       {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0xDC},    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},   {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_COMMA, 0xBC},        {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},        {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_CAPSLOCK, 0x14},     {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},   {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},       {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_PAGEUP, 0x21},       {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_END, 0x23},          {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},        {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_DOWN, 0x28},         {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},  {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},      {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_KP_0, 0x60},         {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_APPLICATION, 0x5D},  {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},         {SDL_SCANCODE_CLEAR, 0x0C},
    {SDL_SCANCODE_SELECT, 0x29},       {SDL_SCANCODE_EXECUTE, 0x2B},
    {SDL_SCANCODE_HELP, 0x2F},         {SDL_SCANCODE_SLEEP, 0x5F},
    {SDL_SCANCODE_MUTE, 0xAD},         {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xAF},     {SDL_SCANCODE_AUDIONEXT, 0xB0},
    {SDL_SCANCODE_AUDIOPREV, 0xB1},    {SDL_SCANCODE_AUDIOSTOP, 0xB2},
    {SDL_SCANCODE_AUDIOPLAY, 0xB3},
    {SDL_SCANCODE_LSHIFT, VirtualKey::LeftShift},
    {SDL_SCANCODE_RSHIFT, VirtualKey::RightShift},
    {SDL_SCANCODE_LCTRL, VirtualKey::LeftControl},
    {SDL_SCANCODE_RCTRL, VirtualKey::RightControl},
    {SDL_SCANCODE_LALT, VirtualKey::LeftMenu},
    {SDL_SCANCODE_RALT, VirtualKey::RightMenu},
};

// Runs of consecutive scancodes that map to consecutive virtual keys.
struct KeyRange {
    SDL_Scancode first;
    SDL_Scancode last;
    uint8_t firstVirtualKey;
};

constexpr KeyRange keyRanges[] = {
    {SDL_SCANCODE_A, SDL_SCANCODE_Z, 'A'},
    {SDL_SCANCODE_1, SDL_SCANCODE_9, '1'},   // SDL puts 0 after 9, Win32 before 1
    {SDL_SCANCODE_0, SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_F1, SDL_SCANCODE_F12, 0x70},
    {SDL_SCANCODE_F13, SDL_SCANCODE_F24, 0x7C},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9, 0x61},
};

}  // namespace

KeyMap::KeyMap() {
    for (const KeyRange& range : keyRanges) {
        for (int code = range.first; code <= range.last; ++code) {
            keys_[code] = static_cast<uint8_t>(range.firstVirtualKey + (code - range.first));
        }
    }
    for (const KeyPair& pair : singleKeys) {
        keys_[pair.scancode] = pair.virtualKey;
    }
}

uint8_t KeyMap::VirtualKey(SDL_Scancode scancode) const {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        return 0;
    }
    return keys_[scancode];
}

uint8_t KeyMap::Generic(uint8_t virtualKey) {
    switch (virtualKey) {
        case VirtualKey::LeftShift:
        case VirtualKey::RightShift:
            return VirtualKey::Shift;
        case VirtualKey::LeftControl:
        case VirtualKey::RightControl:
            return VirtualKey::Control;
        case VirtualKey::LeftMenu:
        case VirtualKey::RightMenu:
            return VirtualKey::Menu;
        default:
            return virtualKey;
    }
}

}  // namespace Talvek::Platform
