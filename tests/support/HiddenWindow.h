// A hidden window with an OpenGL-capable surface, for tests and benchmarks that start a GPU
// device or a graphics system without showing anything. SDL's video system runs while it
// lives. Main thread only.
#pragma once

#include <SDL.h>

#include <string>

namespace Talvek::Test {

class HiddenWindow {
public:
    HiddenWindow(int width, int height, const char* title = "hidden test window") {
        started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (started_) {
            native_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        }
        if (native_ == nullptr) {
            error_ = SDL_GetError();
        }
    }
    ~HiddenWindow() {
        if (native_ != nullptr) {
            SDL_DestroyWindow(native_);
        }
        if (started_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    // True when the window exists; otherwise Error says why.
    bool Open() const { return native_ != nullptr; }
    const std::string& Error() const { return error_; }
    SDL_Window* Native() const { return native_; }

private:
    bool started_ = false;
    SDL_Window* native_ = nullptr;
    std::string error_;
};

}  // namespace Talvek::Test
