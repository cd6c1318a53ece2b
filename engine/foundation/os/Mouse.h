// The mouse: buttons 0..4 by their Win32 virtual-key codes (1 left, 2 right, 4 middle; 0 stays
// up), the cursor position and the wheel, each for this frame and the one before. Updated on
// the main thread in the frame handshake; queried from the update thread. Wheel notches that
// arrive between two updates are added up and handed to the next frame, so none is lost.
#pragma once

#include <array>
#include <cstdint>

#include "engine/foundation/templates/FactoryPlant.h"
#include "engine/foundation/os/InputDevice.h"
#include "engine/foundation/math/Vector2.h"

namespace Talvek {

struct DelegateParameter;
class Mouse;

class MouseBase : public InputDevice {
public:
    static constexpr unsigned ButtonCount = 5;

    MouseBase();

    // Down now, up in the frame before; false for a button of 5 or more.
    virtual bool Triggered(unsigned button) const = 0;
    // Up now, down in the frame before.
    virtual bool Released(unsigned button) const = 0;
    // Down now and in the frame before.
    virtual bool Pressed(unsigned button) const = 0;
    // Up now and in the frame before.
    virtual bool Depressed(unsigned button) const = 0;
    // The wheel's turn handed to this frame, 120 per notch, positive away from the user.
    virtual int MouseWheel() const = 0;
    // True when the position differs from the one of the frame before.
    virtual bool MouseMove() const = 0;
    // The cursor in screen pixels as of the last update; the setter moves the cursor there.
    virtual void MouseScreenPosition(const Vector2& position) = 0;
    virtual Vector2 MouseScreenPosition() const = 0;
    // The same relative to the window's client area (the screen position without a window).
    virtual void MouseClientPosition(const Vector2& position) = 0;
    virtual Vector2 MouseClientPosition() const = 0;
    // The same in -1..1 across the client area, y up; (0, 0) and no move without a window.
    virtual void MouseNormalizedPosition(const Vector2& position) = 0;
    virtual Vector2 MouseNormalizedPosition() const = 0;

    // The queries of the index-th mouse of the InputManager: false, 0 or (0, 0) when there is
    // no such mouse or the button is 5 or more; the setters then do nothing.
    static bool IsTriggered(unsigned button, unsigned index = 0);
    static bool IsReleased(unsigned button, unsigned index = 0);
    static bool IsPressed(unsigned button, unsigned index = 0);
    static bool IsDepressed(unsigned button, unsigned index = 0);
    static int OnMouseWheel(unsigned index = 0);
    static bool OnMouseMove(unsigned index = 0);
    static Vector2 GetMouseScreenPosition(unsigned index = 0);
    static Vector2 GetMouseClientPosition(unsigned index = 0);
    static Vector2 GetMouseNormalizedPosition(unsigned index = 0);
    static void SetMouseScreenPosition(const Vector2& position, unsigned index = 0);
    static void SetMouseClientPosition(const Vector2& position, unsigned index = 0);
    static void SetMouseNormalizedPosition(const Vector2& position, unsigned index = 0);

    // The mouse's plant, registered into the InputManager while the engine library loads.
    static FactoryPlant<InputDevice, Mouse> factoryPlant_;

protected:
    std::array<uint8_t, ButtonCount> current_{};
    std::array<uint8_t, ButtonCount> previous_{};
    int32_t positionX_ = 0;
    int32_t positionY_ = 0;
    // (1, 1) so that a query before the first update reports a move.
    int32_t previousPositionX_ = 1;
    int32_t previousPositionY_ = 1;
    int32_t wheel_ = 0;
};

class Mouse : public MouseBase {
public:
    // Listens to the window messages for the wheel until destroyed.
    Mouse();
    Mouse(const Mouse& other);
    Mouse& operator=(const Mouse& other);
    ~Mouse() override;

    // Moves this frame's state to the previous one; reads the buttons, hands over the wheel
    // turned since the last update and, with a window, reads the cursor.
    void Update(float dt) override;

    bool Triggered(unsigned button) const override;
    bool Released(unsigned button) const override;
    bool Pressed(unsigned button) const override;
    bool Depressed(unsigned button) const override;
    int MouseWheel() const override;
    bool MouseMove() const override;
    // Moves the cursor to a screen point (truncated toward zero); read back at the next update.
    void MouseScreenPosition(const Vector2& position) override;
    Vector2 MouseScreenPosition() const override;
    // The position relative to the window's client area (origin top-left, y down).
    void MouseClientPosition(const Vector2& position) override;
    Vector2 MouseClientPosition() const override;
    // The client area mapped to [-1, 1] on both axes, x right, y up, (0, 0) at its centre;
    // (0, 0) without a window.
    void MouseNormalizedPosition(const Vector2& position) override;
    Vector2 MouseNormalizedPosition() const override;

    // The window (a WindowHandle*) whose client area the positions refer to; null: none.
    void WinHand(void* window) { window_ = window; }
    void* WinHand() const { return window_; }

private:
    void onWindowMessage_(DelegateParameter& parameter);
    void listen_();
    bool clientSize_(int& width, int& height) const;
    void clientOrigin_(int& left, int& top) const;

    void* window_ = nullptr;
    int32_t pendingWheel_ = 0;   // turned since the last update; main thread only
};

}  // namespace Talvek
