// The engine's platform interface: every contact with the operating system outside rendering,
// audio and file reading. T is the one implementation (OS). The operations keep this order;
// window operations take the opaque window handle (a WindowHandle*) by reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/math/Vector2.h"

namespace Talvek {

class DateTime;

template <class T>
class OSBase {
public:
    enum SpecialFolder { UserProfile = 0, Documents = 1 };
    enum WindowStyle { Windowed = 0, FullScreen = 1 };

    virtual ~OSBase() = default;

    // Threads: the window operations, the cursor, the desktop and message boxes on the main
    // thread; the clocks, dates, paths and files on any thread.

    // Reports a failed condition with the message (may do nothing).
    virtual void Assert(bool condition, const std::wstring& message) const = 0;
    // The user's profile or documents folder without a trailing '/'; empty when unknown.
    virtual std::string GetSpecialFolderPath(SpecialFolder folder) const = 0;
    // Appends the names of the folder's non-directory entries, sorted; nothing when unreadable.
    virtual void GetFilesInDirectory(const std::string& folder, std::vector<std::string>& files) const = 0;
    // Appends the names of the folder's directories ("." and ".." included), sorted.
    virtual void GetFoldersInDirectory(const std::string& folder, std::vector<std::string>& folders) const = 0;

    // Opens a window (handle := its record) windowed and centred or full screen, with the icon
    // id's image when it has one. False, logged, when the window cannot be made.
    [[nodiscard]] virtual bool WindowCreate(void*& handle, const Vector2& position, const Vector2& size,
                                            const std::string& title, WindowStyle style, uint32_t icon) const = 0;
    // Handles at most one pending event; true when none was pending (time for a frame).
    virtual bool WindowUpdate(void* const& handle) const = 0;
    // Destroys the window and its record, handle := null; a null handle is ignored.
    virtual void WindowDestroy(void*& handle) const = 0;
    // Places the window's top-left corner in screen pixels.
    virtual void WindowMove(void* const& handle, const Vector2& position) const = 0;
    // Sets the client size in pixels.
    virtual void WindowResize(void* const& handle, const Vector2& size) const = 0;
    // Switches between windowed and full screen.
    virtual void WindowRestyle(void* const& handle, WindowStyle style) const = 0;
    // True once a close request reached the window and no listener handled it.
    virtual bool WindowClosed(void* const& handle) const = 0;
    // True while the window has the focus and is not minimised.
    virtual bool WindowVisible(void* const& handle) const = 0;
    virtual void WindowMinimize(void* const& handle) const = 0;
    virtual void WindowMaximize(void* const& handle) const = 0;
    // True while the window has the keyboard focus.
    virtual bool WindowFocused(void* const& handle) const = 0;
    // True while the system's task switcher interrupts the game (false where there is none).
    virtual bool OSControlInterrupt() const = 0;

    // The local date and time: month 1..12, the full year.
    virtual void CurrentLocalDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                                      uint8_t& minute, uint8_t& second) const = 0;
    // The same in UTC.
    virtual void CurrentDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                                 uint8_t& minute, uint8_t& second) const = 0;
    // Seconds of a monotonic clock.
    virtual float GetOSTicks() const = 0;
    // A monotonic counter and its ticks per second.
    virtual uint64_t GetHighPerformanceCounter() const = 0;
    virtual uint64_t GetHighPerformanceFrequency() const = 0;
    // Counts one show (true) or hide (false); the cursor shows while shows are not fewer.
    virtual void CursorSetVisibility(bool visible) const = 0;
    // The primary display's size in pixels; 0 x 0 when it cannot be read.
    virtual void DesktopResolution(float& width, float& height) const = 0;

    // The file's last-write time in UTC; false when it cannot be read.
    virtual bool FileLastModified(const std::string& path, DateTime& modified) const = 0;
    virtual bool DirectoryExists(const std::string& path) const = 0;
    // Creates one folder; false when it exists or its parent is missing.
    virtual bool DirectoryCreate(const std::string& path) const = 0;
    // Removes one empty folder; false otherwise.
    virtual bool DirectoryDelete(const std::string& path) const = 0;
    // Renames a folder; false when the new name exists.
    virtual bool DirectoryRename(const std::string& oldPath, const std::string& newPath) const = 0;
    // path := the running program's folder (empty, logged, when unknown).
    virtual void DirectoryExecuting(std::string& path) const = 0;
    // Cuts the path at its last separator.
    virtual void PathRemoveFilename(std::string& path) const = 0;
    // Cuts the file name at its first '.'.
    virtual void PathRemoveFileExtension(std::string& path) const = 0;
    // path := the file name's text from its first '.' on.
    virtual void PathGetExtension(std::string& path) const = 0;
    // Rewrites separators to this system's ('/').
    virtual void PrepareFilepath(std::string& path) const = 0;
    // Moves fromFolder/name to toFolder/name; false when the target exists or the move fails.
    virtual bool FileMove(const std::string& name, const std::string& fromFolder,
                          const std::string& toFolder) const = 0;
    // Copies fromFolder/name to toFolder/name, replacing the target unless failIfExists.
    virtual bool FileCopy(const std::string& name, const std::string& fromFolder,
                          const std::string& toFolder, bool failIfExists) const = 0;
    // Removes a file; false when it cannot.
    virtual bool FileDelete(const std::string& path) const = 0;
    // Renames a file; false when the new name exists.
    virtual bool FileRename(const std::string& oldPath, const std::string& newPath) const = 0;
    // True when anything exists at the path.
    virtual bool FileExists(const std::string& path) const = 0;
    // Runs the program with the arguments in the folder and waits; true when it exited with 0.
    virtual bool FileExecute(const std::string& program, const std::string& arguments,
                             const std::string& workingFolder, bool hidden) const = 0;
    // Shows the text to the user (standard error when no display can show it).
    virtual void ShowMessageBox(const std::string& text, const std::string& caption) const = 0;
};

}  // namespace Talvek
