#include "platform/os/Desktop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Talvek::Platform {

bool StartVideo(std::string& error) {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void StopVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

bool VideoStarted() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool DesktopSize(int& width, int& height, std::string& error) {
    width = 0;
    height = 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

void ShowCursor(bool visible) {
    if (VideoStarted()) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void WarpCursor(int x, int y) {
    if (VideoStarted()) {
        SDL_WarpMouseGlobal(x, y);
    }
}

void ShowMessageBox(const std::string& text, const std::string& caption) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool headless = std::getenv("CI") != nullptr ||
                    (driver != nullptr && std::strcmp(driver, "offscreen") == 0);
    if (!headless &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr) == 0) {
        return;
    }
    // Headless, or no display to show the box on: the text must still reach someone.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace Talvek::Platform
