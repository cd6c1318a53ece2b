// The desktop as SDL's video system shows it: starting and stopping the video system, the
// display size, the cursor and message boxes. Main thread only.
#pragma once

#include <string>

namespace Talvek::Platform {

// Empty when a display can take a window; else why not, naming the display the environment
// names ("the display DISPLAY=:9 cannot be opened (...)"). Only the offscreen driver named in
// SDL_VIDEODRIVER runs without a display: it is never chosen on its own. Call before anything
// else of SDL starts: a display that fails shuts SDL down whole.
std::string DisplayProblem();

// Starts SDL's video system (counted: each success needs one StopVideo). Closing the last
// window stays a request carried by a close message, not a quit of its own. False, with
// error := SDL's reason, when it does not start.
[[nodiscard]] bool StartVideo(std::string& error);
void StopVideo();
// True while SDL's video system runs.
bool VideoStarted();

// The primary display's size in pixels; false, with error := why, when video cannot start.
bool DesktopSize(int& width, int& height, std::string& error);

// Shows or hides the cursor; nothing happens while video is not running.
void ShowCursor(bool visible);
// Moves the cursor to screen pixels; nothing happens while video is not running.
void WarpCursor(int x, int y);

// Shows an information box with the caption. Under the offscreen driver, with CI set, or with
// no display to show it on, the text goes to standard error as "caption: text" instead.
void ShowMessageBox(const std::string& text, const std::string& caption);

}  // namespace Talvek::Platform
