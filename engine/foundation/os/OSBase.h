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

    virtual void Assert(bool condition, const std::wstring& message) const = 0;
    virtual std::string GetSpecialFolderPath(SpecialFolder folder) const = 0;
    virtual void GetFilesInDirectory(const std::string& folder, std::vector<std::string>& files) const = 0;
    virtual void GetFoldersInDirectory(const std::string& folder, std::vector<std::string>& folders) const = 0;

    [[nodiscard]] virtual bool WindowCreate(void*& handle, const Vector2& position, const Vector2& size,
                              const std::string& title, WindowStyle style, uint32_t icon) const = 0;
    virtual bool WindowUpdate(void* const& handle) const = 0;
    virtual void WindowDestroy(void*& handle) const = 0;
    virtual void WindowMove(void* const& handle, const Vector2& position) const = 0;
    virtual void WindowResize(void* const& handle, const Vector2& size) const = 0;
    virtual void WindowRestyle(void* const& handle, WindowStyle style) const = 0;
    virtual bool WindowClosed(void* const& handle) const = 0;
    virtual bool WindowVisible(void* const& handle) const = 0;
    virtual void WindowMinimize(void* const& handle) const = 0;
    virtual void WindowMaximize(void* const& handle) const = 0;
    virtual bool WindowFocused(void* const& handle) const = 0;
    virtual bool OSControlInterrupt() const = 0;

    virtual void CurrentLocalDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                                      uint8_t& minute, uint8_t& second) const = 0;
    virtual void CurrentDateTime(uint8_t& day, uint8_t& month, uint16_t& year, uint8_t& hour,
                                 uint8_t& minute, uint8_t& second) const = 0;
    virtual float GetOSTicks() const = 0;
    virtual uint64_t GetHighPerformanceCounter() const = 0;
    virtual uint64_t GetHighPerformanceFrequency() const = 0;
    virtual void CursorSetVisibility(bool visible) const = 0;
    virtual void DesktopResolution(float& width, float& height) const = 0;

    virtual bool FileLastModified(const std::string& path, DateTime& modified) const = 0;
    virtual bool DirectoryExists(const std::string& path) const = 0;
    virtual bool DirectoryCreate(const std::string& path) const = 0;
    virtual bool DirectoryDelete(const std::string& path) const = 0;
    virtual bool DirectoryRename(const std::string& oldPath, const std::string& newPath) const = 0;
    virtual void DirectoryExecuting(std::string& path) const = 0;
    virtual void PathRemoveFilename(std::string& path) const = 0;
    virtual void PathRemoveFileExtension(std::string& path) const = 0;
    virtual void PathGetExtension(std::string& path) const = 0;
    virtual void PrepareFilepath(std::string& path) const = 0;
    virtual bool FileMove(const std::string& name, const std::string& fromFolder,
                          const std::string& toFolder) const = 0;
    virtual bool FileCopy(const std::string& name, const std::string& fromFolder,
                          const std::string& toFolder, bool failIfExists) const = 0;
    virtual bool FileDelete(const std::string& path) const = 0;
    virtual bool FileRename(const std::string& oldPath, const std::string& newPath) const = 0;
    virtual bool FileExists(const std::string& path) const = 0;
    virtual bool FileExecute(const std::string& program, const std::string& arguments,
                             const std::string& workingFolder, bool hidden) const = 0;
    virtual void ShowMessageBox(const std::string& text, const std::string& caption) const = 0;
};

}  // namespace Talvek
