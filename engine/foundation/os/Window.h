// The game's description of its window, a value type that forwards to OS. The handle is the
// WindowHandle record from Startup until Shutdown. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/os/OS.h"
#include "engine/foundation/math/Vector2.h"

namespace Talvek {

class Window {
public:
    // Stores the description; nothing opens until Startup.
    Window(const std::string& title, const Vector2& position, const Vector2& size,
           OSBase<OS>::WindowStyle style, uint32_t icon);

    // Store the value and apply it to an open window.
    void Position(const Vector2& position);
    void Size(const Vector2& size);
    void Style(OSBase<OS>::WindowStyle style);
    const Vector2& Position() const { return position_; }
    const Vector2& Size() const { return size_; }
    OSBase<OS>::WindowStyle Style() const { return style_; }

    // Opens the window with the stored fields; false when it cannot be opened.
    [[nodiscard]] bool Startup();
    // Closes the window and frees its record (nothing when it is not open).
    void Shutdown();
    // Pumps one event: true when none was pending.
    bool Update();

    // True once a close request reached the window and no listener handled it.
    bool Closed() const;
    // True while the window has the focus and is not minimised.
    bool Visible() const;
    // True while the window has the keyboard focus.
    bool Focused() const;
    // Minimise or maximise an open window (nothing when it is not open).
    void Minimize();
    void Maximize();
    // True while the window is not closed.
    explicit operator bool() const { return !Closed(); }

    const std::string& Title() const { return title_; }
    uint32_t Icon() const { return icon_; }
    // The opaque handle (a WindowHandle*), null until opened.
    void*& Handle() { return handle_; }
    void* Handle() const { return handle_; }

private:
    std::string title_;
    Vector2 position_;
    Vector2 size_;
    OSBase<OS>::WindowStyle style_;
    void* handle_ = nullptr;
    uint32_t icon_ = 0;
};

}  // namespace Talvek
