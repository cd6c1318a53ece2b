// SDL windows and the event pump behind the engine's window operations: opening, placing,
// sizing and styling a native window, the record the engine keeps with it, and taking one
// event off the queue. The caller has started video (Desktop.h). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/EventTranslation.h"

struct SDL_Window;

namespace Talvek::Platform {

// Opens a shown window with an OpenGL-capable surface (no context): windowed and centred with
// the client size, or full screen and always on top at (x, y). Null, with error := SDL's
// reason, when it fails.
SDL_Window* OpenWindow(const std::string& title, int x, int y, int width, int height,
                       bool fullScreen, std::string& error);
// Forgets the window's record and destroys it.
void CloseWindow(SDL_Window* window);

// Keeps an opaque record with the window (null forgets it).
void AttachRecord(SDL_Window* window, void* record);
// The record kept with the window of that id; null when there is none or no such window.
void* RecordOf(uint32_t windowId);
// The window's id as events name it.
uint32_t WindowId(SDL_Window* window);

// Sets the window icon from a BMP file; false, with problem := what went wrong, when the file
// cannot be opened or read.
[[nodiscard]] bool LoadIcon(SDL_Window* window, const std::string& path, std::string& problem);

// Switches the display mode of a full-screen window to the one closest to width x height.
void ApplyFullScreenMode(SDL_Window* window, int width, int height);
// Keeps the window above all others, or lets it be stacked normally.
void KeepOnTop(SDL_Window* window, bool onTop);
void ShowAndFocus(SDL_Window* window);
void MinimizeWindow(SDL_Window* window);
void MaximizeWindow(SDL_Window* window);
void RestoreWindow(SDL_Window* window);
// Places the top-left corner in screen pixels.
void PlaceWindow(SDL_Window* window, int x, int y);
void CenterWindow(SDL_Window* window);
// Sets the client size in pixels.
void SizeWindow(SDL_Window* window, int width, int height);
// Switches between full screen (display mode) and windowed.
void SetFullScreen(SDL_Window* window, bool fullScreen);
// The client size and the top-left corner in screen pixels.
void ClientSize(SDL_Window* window, int& width, int& height);
void ClientOrigin(SDL_Window* window, int& left, int& top);

// What one pumped event says to the window operations.
struct PumpedEvent {
    enum class Visibility { Unchanged, Minimized, Restored };

    bool translated = false;   // message holds the event's window message
    WindowMessage message;
    uint32_t windowId = 0;     // the window a window event is for (0: not a window event)
    Visibility visibility = Visibility::Unchanged;
};

// Takes at most one pending event and feeds it to the input backend. False when none was
// pending; otherwise out describes it.
bool PumpEvent(PumpedEvent& out);

}  // namespace Talvek::Platform
