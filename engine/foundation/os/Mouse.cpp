#include "engine/foundation/os/Mouse.h"

#include "engine/foundation/os/InputManager.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/foundation/os/WindowMessage.h"
#include "platform/os/EventTranslation.h"
#include "platform/os/Desktop.h"
#include "platform/os/InputBackend.h"
#include "platform/os/NativeWindow.h"

namespace Talvek {

FactoryPlant<InputDevice, Mouse> MouseBase::factoryPlant_;

namespace {

const bool mouseRegistered = [] {
    InputManager::Instance().RegisterFactoryPlant(InputManager::MouseID, &MouseBase::factoryPlant_);
    return true;
}();

MouseBase* mouse(unsigned index) {
    return static_cast<MouseBase*>(InputManager::Instance().Device(InputManager::MouseID, index));
}

// The call on the index-th mouse, or none when there is no such mouse.
template <class Result, class Call>
Result withMouse(unsigned index, Result none, Call call) {
    MouseBase* device = mouse(index);
    return device != nullptr ? call(*device) : none;
}

SDL_Window* nativeWindow(void* window) {
    return window != nullptr ? static_cast<WindowHandle*>(window)->native : nullptr;
}

int truncated(float value) { return static_cast<int>(value); }

}  // namespace

MouseBase::MouseBase() : InputDevice(InputManager::MouseID) {}

bool MouseBase::IsTriggered(unsigned button, unsigned index) {
    return withMouse(index, false, [&](MouseBase& m) { return m.Triggered(button); });
}

bool MouseBase::IsReleased(unsigned button, unsigned index) {
    return withMouse(index, false, [&](MouseBase& m) { return m.Released(button); });
}

bool MouseBase::IsPressed(unsigned button, unsigned index) {
    return withMouse(index, false, [&](MouseBase& m) { return m.Pressed(button); });
}

bool MouseBase::IsDepressed(unsigned button, unsigned index) {
    return withMouse(index, false, [&](MouseBase& m) { return m.Depressed(button); });
}

int MouseBase::OnMouseWheel(unsigned index) {
    return withMouse(index, 0, [](MouseBase& m) { return m.MouseWheel(); });
}

bool MouseBase::OnMouseMove(unsigned index) {
    return withMouse(index, false, [](MouseBase& m) { return m.MouseMove(); });
}

Vector2 MouseBase::GetMouseScreenPosition(unsigned index) {
    return withMouse(index, Vector2(), [](MouseBase& m) { return m.MouseScreenPosition(); });
}

Vector2 MouseBase::GetMouseClientPosition(unsigned index) {
    return withMouse(index, Vector2(), [](MouseBase& m) { return m.MouseClientPosition(); });
}

Vector2 MouseBase::GetMouseNormalizedPosition(unsigned index) {
    return withMouse(index, Vector2(), [](MouseBase& m) { return m.MouseNormalizedPosition(); });
}

void MouseBase::SetMouseScreenPosition(const Vector2& position, unsigned index) {
    if (MouseBase* device = mouse(index)) {
        device->MouseScreenPosition(position);
    }
}

void MouseBase::SetMouseClientPosition(const Vector2& position, unsigned index) {
    if (MouseBase* device = mouse(index)) {
        device->MouseClientPosition(position);
    }
}

void MouseBase::SetMouseNormalizedPosition(const Vector2& position, unsigned index) {
    if (MouseBase* device = mouse(index)) {
        device->MouseNormalizedPosition(position);
    }
}

Mouse::Mouse() { listen_(); }

Mouse::Mouse(const Mouse& other)
    : MouseBase(other), window_(other.window_), pendingWheel_(other.pendingWheel_) {
    listen_();
}

Mouse& Mouse::operator=(const Mouse& other) {
    MouseBase::operator=(other);
    window_ = other.window_;
    pendingWheel_ = other.pendingWheel_;
    return *this;
}

Mouse::~Mouse() {
    // Wheel messages after this must not reach a destroyed mouse.
    RemoveWindowMessageListener(WindowMessageListener::FromMethod<Mouse, &Mouse::onWindowMessage_>(this));
}

void Mouse::listen_() {
    AddWindowMessageListener(WindowMessageListener::FromMethod<Mouse, &Mouse::onWindowMessage_>(this));
}

void Mouse::onWindowMessage_(DelegateParameter& parameter) {
    auto& message = static_cast<WindowMessageParameter&>(parameter);
    if (message.message != Platform::Message::MouseWheel) {
        return;
    }
    // Added up rather than overwritten: two notches in one frame are two notches.
    pendingWheel_ += static_cast<int16_t>(message.wParam >> 16);
    message.handled = true;
}

void Mouse::Update(float) {
    const Platform::InputBackend& input = Platform::InputBackend::Instance();
    for (unsigned button = 1; button < ButtonCount; ++button) {
        previous_[button] = current_[button];
        current_[button] = input.KeyDown(static_cast<uint8_t>(button)) ? 1 : 0;
    }
    wheel_ = pendingWheel_;
    pendingWheel_ = 0;
    if (window_ != nullptr) {
        previousPositionX_ = positionX_;
        previousPositionY_ = positionY_;
        positionX_ = input.CursorX();
        positionY_ = input.CursorY();
    }
}

bool Mouse::Triggered(unsigned button) const {
    return button < ButtonCount && current_[button] != 0 && previous_[button] == 0;
}

bool Mouse::Released(unsigned button) const {
    return button < ButtonCount && current_[button] == 0 && previous_[button] != 0;
}

bool Mouse::Pressed(unsigned button) const {
    return button < ButtonCount && current_[button] != 0 && previous_[button] != 0;
}

bool Mouse::Depressed(unsigned button) const {
    return button < ButtonCount && current_[button] == 0 && previous_[button] == 0;
}

int Mouse::MouseWheel() const { return wheel_; }

bool Mouse::MouseMove() const {
    return positionX_ != previousPositionX_ || positionY_ != previousPositionY_;
}

void Mouse::MouseScreenPosition(const Vector2& position) {
    int x = truncated(position.X()), y = truncated(position.Y());
    // Our own record moves at once: warping is not possible under every video driver.
    Platform::InputBackend::Instance().Cursor(x, y);
    Platform::WarpCursor(x, y);
}

Vector2 Mouse::MouseScreenPosition() const {
    return Vector2(static_cast<float>(positionX_), static_cast<float>(positionY_));
}

void Mouse::MouseClientPosition(const Vector2& position) {
    int x = truncated(position.X()), y = truncated(position.Y());
    int left = 0, top = 0;
    clientOrigin_(left, top);
    // Warped in screen pixels: a warp inside a window that lacks the mouse focus reports
    // client coordinates without naming the window.
    MouseScreenPosition(Vector2(static_cast<float>(left + x), static_cast<float>(top + y)));
}

Vector2 Mouse::MouseClientPosition() const {
    int left = 0, top = 0;
    clientOrigin_(left, top);
    return Vector2(static_cast<float>(positionX_ - left), static_cast<float>(positionY_ - top));
}

void Mouse::MouseNormalizedPosition(const Vector2& position) {
    int width = 0, height = 0;
    if (!clientSize_(width, height)) {
        return;
    }
    MouseClientPosition(Vector2(width * (position.X() + 1.0f) * 0.5f,
                                height * (1.0f - position.Y()) * 0.5f));
}

Vector2 Mouse::MouseNormalizedPosition() const {
    int width = 0, height = 0;
    if (!clientSize_(width, height)) {
        return Vector2();
    }
    Vector2 client = MouseClientPosition();
    return Vector2(client.X() / width * 2.0f - 1.0f, client.Y() / -height * 2.0f + 1.0f);
}

bool Mouse::clientSize_(int& width, int& height) const {
    SDL_Window* native = nativeWindow(window_);
    if (native == nullptr) {
        return false;
    }
    Platform::ClientSize(native, width, height);
    return width > 0 && height > 0;
}

void Mouse::clientOrigin_(int& left, int& top) const {
    if (SDL_Window* native = nativeWindow(window_)) {
        Platform::ClientOrigin(native, left, top);
    }
}

}  // namespace Talvek
