// The Linux implementation of the engine's platform interface, on platform/os (SDL2 and POSIX).
// It keeps each operation's contract and replaces the Win32 mechanisms: one SDL event per pump
// call with Win32 message numbers for the listeners, paths with '/', XDG folders, posix_spawn.
// Window operations, the pump and the listeners run on the main thread; the clocks and the
// counters are safe on any thread. OS holds no data.
#pragma once

#include "engine/foundation/os/OSBase.h"
#include "engine/foundation/templates/Singleton.h"

namespace Talvek {

class OS : public OSBase<OS>, public Singleton<OS> {
public:
    // Does nothing.
    void Assert(bool condition, const std::wstring& message) const override;
    // The user's home folder (UserProfile) or the XDG documents folder (any other value,
    // $HOME/Documents when none is configured), without a trailing '/'; empty when $HOME is unset.
    std::string GetSpecialFolderPath(SpecialFolder folder) const override;
    // Appends the names of the entries of folder that are not directories, sorted by name;
    // nothing when the folder cannot be read.
    void GetFilesInDirectory(const std::string& folder, std::vector<std::string>& files) const override;
    // Appends the names of the directories in folder, "." and ".." included, sorted by name.
    void GetFoldersInDirectory(const std::string& folder, std::vector<std::string>& folders) const override;

    // Opens a window with an OpenGL-capable surface (no context is made here): windowed with the
    // given client size, centred on the desktop (position only recorded), or full screen at the
    // position with that display size. A non-zero icon id loads "Icons/<id>.bmp" if it exists.
    // handle := the new WindowHandle. False, with a log line, when SDL's video or the window fails.
    [[nodiscard]] bool WindowCreate(void*& handle, const Vector2& position, const Vector2& size,
                      const std::string& title, WindowStyle style, uint32_t icon) const override;
    // Takes at most one pending event: none pending returns true; otherwise updates the input
    // state, offers its message to the listeners and returns false. A close request that no
    // listener handled sets the closed flag.
    bool WindowUpdate(void* const& handle) const override;
    // Destroys the native window, frees the record, handle := null. A null handle is ignored.
    void WindowDestroy(void*& handle) const override;
    // Places the window's top-left corner; on top of other windows while full screen.
    void WindowMove(void* const& handle, const Vector2& position) const override;
    // Sets the client size (the picture is not scaled), with WindowMove's stacking rule.
    void WindowResize(void* const& handle, const Vector2& size) const override;
    // Switches between windowed (centred) and full screen at (0, 0); x and y stay recorded.
    void WindowRestyle(void* const& handle, WindowStyle style) const override;
    bool WindowClosed(void* const& handle) const override;
    // True while the window has the focus and is not minimised.
    bool WindowVisible(void* const& handle) const override;
    void WindowMinimize(void* const& handle) const override;
    void WindowMaximize(void* const& handle) const override;
    // True while the window has the keyboard focus (as the events seen by the pump tell).
    bool WindowFocused(void* const& handle) const override;
    // There is no task-manager window to look for here: always false.
    bool OSControlInterrupt() const override;

    // Month 1..12, the full year.
    void CurrentLocalDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                              uint8_t& minute, uint8_t& second) const override;
    void CurrentDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                         uint8_t& minute, uint8_t& second) const override;
    // Seconds of the monotonic clock.
    float GetOSTicks() const override;
    // The monotonic clock in nanoseconds, and its frequency (10^9 per second).
    uint64_t GetHighPerformanceCounter() const override;
    uint64_t GetHighPerformanceFrequency() const override;
    // Moves a display counter by one (up to show); the cursor shows while it is not negative.
    void CursorSetVisibility(bool visible) const override;
    // The primary display's size in pixels; 0 when SDL's video cannot start.
    void DesktopResolution(float& width, float& height) const override;
    // Empty when a window can be opened on the display the environment names; else one
    // sentence saying which display failed and why (no fallback to an invisible driver).
    std::string DisplayProblem() const;

    // The last-write time of a readable regular file, in UTC; false when it cannot be opened.
    bool FileLastModified(const std::string& path, DateTime& modified) const override;
    bool DirectoryExists(const std::string& path) const override;
    // Creates one folder ('\' read as '/'); a missing parent makes it fail.
    bool DirectoryCreate(const std::string& path) const override;
    // Removes one empty folder.
    bool DirectoryDelete(const std::string& path) const override;
    // Renames a folder; fails when the new name exists.
    bool DirectoryRename(const std::string& oldPath, const std::string& newPath) const override;
    // path := the folder of the running program.
    void DirectoryExecuting(std::string& path) const override;
    // Cuts at the last '/' or '\', the separator included; unchanged when there is none or it
    // is the first character.
    void PathRemoveFilename(std::string& path) const override;
    // Cuts the file name at its first '.' ("Splash.wld.bin" loses ".wld.bin"); dots in folder
    // names are kept. Unchanged when the name has no dot.
    void PathRemoveFileExtension(std::string& path) const override;
    // path := the file name's text from its first '.' on; unchanged when the name has no dot.
    void PathGetExtension(std::string& path) const override;
    // Every '\' becomes '/'.
    void PrepareFilepath(std::string& path) const override;
    // Moves fromFolder/name to toFolder/name; fails when the target exists.
    bool FileMove(const std::string& name, const std::string& fromFolder,
                  const std::string& toFolder) const override;
    // Copies fromFolder/name to toFolder/name, replacing the target unless failIfExists.
    bool FileCopy(const std::string& name, const std::string& fromFolder,
                  const std::string& toFolder, bool failIfExists) const override;
    bool FileDelete(const std::string& path) const override;
    // Renames a file; fails when the new name exists.
    bool FileRename(const std::string& oldPath, const std::string& newPath) const override;
    // True when anything (a file or a folder) exists at the path.
    bool FileExists(const std::string& path) const override;
    // Starts program with arguments split at blanks ("..." groups, no shell), in workingFolder
    // (empty: the current one), and waits for it. hidden has no meaning here. False when the
    // program could not be started or did not exit with 0.
    bool FileExecute(const std::string& program, const std::string& arguments,
                     const std::string& workingFolder, bool hidden) const override;
    // An SDL message box with an OK button; with the offscreen video driver or CI set, the text
    // goes to standard error instead, so that nothing waits for a click.
    void ShowMessageBox(const std::string& text, const std::string& caption) const override;
};

}  // namespace Talvek
