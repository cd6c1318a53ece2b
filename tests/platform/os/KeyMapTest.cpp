#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/os/EventTranslation.h"
#include "platform/os/InputBackend.h"
#include "platform/os/KeyMap.h"

namespace Talvek::Platform {
namespace {

TEST(KeyMapTest, GameKeysMapToTheirVirtualKeyCodes) {
    struct Case {
        SDL_Scancode scancode;
        uint8_t virtualKey;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 'A'},           {SDL_SCANCODE_W, 'W'},         {SDL_SCANCODE_Z, 'Z'},
        {SDL_SCANCODE_0, '0'},           {SDL_SCANCODE_1, '1'},         {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_F1, 0x70},         {SDL_SCANCODE_F12, 0x7B},      {SDL_SCANCODE_ESCAPE, 0x1B},
        {SDL_SCANCODE_RETURN, 0x0D},     {SDL_SCANCODE_KP_ENTER, 0x0D}, {SDL_SCANCODE_SPACE, 0x20},
        {SDL_SCANCODE_TAB, 0x09},        {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_DELETE, 0x2E},
        {SDL_SCANCODE_LEFT, 0x25},       {SDL_SCANCODE_UP, 0x26},       {SDL_SCANCODE_RIGHT, 0x27},
        {SDL_SCANCODE_DOWN, 0x28},       {SDL_SCANCODE_LSHIFT, 0xA0},   {SDL_SCANCODE_RSHIFT, 0xA1},
        {SDL_SCANCODE_LCTRL, 0xA2},      {SDL_SCANCODE_RCTRL, 0xA3},    {SDL_SCANCODE_LALT, 0xA4},
        {SDL_SCANCODE_RALT, 0xA5},       {SDL_SCANCODE_KP_0, 0x60},     {SDL_SCANCODE_KP_9, 0x69},
        {SDL_SCANCODE_GRAVE, 0xC0},      {SDL_SCANCODE_UNKNOWN, 0},
        {static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5), 0},
    };
    KeyMap map;
    for (const Case& c : cases) {
        EXPECT_EQ(map.VirtualKey(c.scancode), c.virtualKey) << SDL_GetScancodeName(c.scancode);
    }
    EXPECT_EQ(KeyMap::Generic(0xA1), 0x10);
    EXPECT_EQ(KeyMap::Generic(0xA2), 0x11);
    EXPECT_EQ(KeyMap::Generic(0xA5), 0x12);
    EXPECT_EQ(KeyMap::Generic('A'), 'A');
}

SDL_Event wheelEvent(int notches, SDL_MouseWheelDirection direction) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    event.wheel.direction = direction;
    return event;
}

TEST(EventTranslationTest, EventsBecomeWin32MessagesWithTheirPacking) {
    InputBackend input;
    WindowMessage message;

    ASSERT_TRUE(TranslateEvent(wheelEvent(-2, SDL_MOUSEWHEEL_NORMAL), input, message));
    EXPECT_EQ(message.message, 0x020Au);
    EXPECT_EQ(static_cast<int16_t>(message.wParam >> 16), -240);
    ASSERT_TRUE(TranslateEvent(wheelEvent(1, SDL_MOUSEWHEEL_FLIPPED), input, message));
    EXPECT_EQ(static_cast<int16_t>(message.wParam >> 16), -120);   // natural scrolling undone

    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.x = 10;
    button.button.y = 20;
    input.HandleEvent(button);
    ASSERT_TRUE(TranslateEvent(button, input, message));
    EXPECT_EQ(message.message, 0x0204u);
    EXPECT_EQ(message.wParam & 0x0002u, 0x0002u);   // MK_RBUTTON while it is down
    EXPECT_EQ(message.lParam, PackWords(10, 20));
    EXPECT_TRUE(input.KeyDown(2));

    SDL_Event key{};
    key.type = SDL_KEYUP;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    ASSERT_TRUE(TranslateEvent(key, input, message));
    EXPECT_EQ(message.message, 0x0101u);
    EXPECT_EQ(message.wParam, 0x1Bu);
    EXPECT_EQ(static_cast<uint32_t>(message.lParam) >> 30, 3u);   // was down, going up

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "\xC3\xA9t\xC3\xA9", sizeof(text.text.text));
    ASSERT_TRUE(TranslateEvent(text, input, message));
    EXPECT_EQ(message.message, 0x0102u);
    EXPECT_EQ(message.wParam, 0xE9u);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_TRUE(TranslateEvent(quit, input, message));
    EXPECT_EQ(message.message, 0x0010u);

    SDL_Event user{};
    user.type = SDL_USEREVENT;
    EXPECT_FALSE(TranslateEvent(user, input, message));
}

}  // namespace
}  // namespace Talvek::Platform
