#include "platform/os/Desktop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Talvek::Platform {

namespace {

const char* setVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Chooses the video drivers SDL may try. A driver named in SDL_VIDEODRIVER is the caller's
// choice; otherwise only the sessions the environment names are tried, so a display that
// cannot be opened is never replaced by the offscreen driver, which shows nothing. False,
// with error := why, when no display is named at all.
bool chooseDrivers(std::string& error) {
    if (setVariable("SDL_VIDEODRIVER") != nullptr) {
        return true;
    }
    std::string drivers;
    if (setVariable("DISPLAY") != nullptr) {
        drivers = "x11";
    }
    if (setVariable("WAYLAND_DISPLAY") != nullptr) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    if (drivers.empty()) {
        error = "DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are unset";
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

// The display the environment names, for messages: "DISPLAY=:0", say.
std::string namedDisplay() {
    std::string named;
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = setVariable(name)) {
            named += (named.empty() ? "" : ", ") + std::string(name) + "=" + value;
        }
        if (!named.empty() && std::strcmp(name, "SDL_VIDEODRIVER") == 0) {
            break;
        }
    }
    return named;
}

}  // namespace

std::string DisplayProblem() {
    std::string error;
    if (!chooseDrivers(error)) {
        return "no display to open the window on (" + error + ")";
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string problem = "the display " + namedDisplay() + " cannot be opened (" + SDL_GetError() + ")";
        // The check runs before anything else of SDL, so SDL is shut down whole after a failed
        // start (the session-bus library still keeps one allocation of its own until exit).
        SDL_Quit();
        return problem;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return {};
}

bool StartVideo(std::string& error) {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (!chooseDrivers(error)) {
        return false;
    }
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
    if (!chooseDrivers(error)) {
        return false;
    }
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
