#include "engine/foundation/os/Window.h"

namespace Talvek {

Window::Window(const std::string& title, const Vector2& position, const Vector2& size,
               OSBase<OS>::WindowStyle style, uint32_t icon)
    : title_(title), position_(position), size_(size), style_(style), icon_(icon) {}

void Window::Position(const Vector2& position) {
    position_ = position;
    OS::Instance().WindowMove(handle_, position_);
}

void Window::Size(const Vector2& size) {
    size_ = size;
    OS::Instance().WindowResize(handle_, size_);
}

void Window::Style(OSBase<OS>::WindowStyle style) {
    style_ = style;
    OS::Instance().WindowRestyle(handle_, style_);
}

bool Window::Startup() {
    return OS::Instance().WindowCreate(handle_, position_, size_, title_, style_, icon_);
}

void Window::Shutdown() { OS::Instance().WindowDestroy(handle_); }

bool Window::Update() { return OS::Instance().WindowUpdate(handle_); }

bool Window::Closed() const { return OS::Instance().WindowClosed(handle_); }

bool Window::Visible() const { return OS::Instance().WindowVisible(handle_); }

bool Window::Focused() const { return OS::Instance().WindowFocused(handle_); }

void Window::Minimize() { OS::Instance().WindowMinimize(handle_); }

void Window::Maximize() { OS::Instance().WindowMaximize(handle_); }

}  // namespace Talvek
