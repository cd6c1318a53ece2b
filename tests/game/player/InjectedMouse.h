// A mouse whose buttons and normalised position a test sets frame by frame, registered with
// the input manager for as long as it lives.
#pragma once

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/os/InputManager.h"
#include "engine/foundation/os/Mouse.h"

namespace Quillmoor::TestInput {

class InjectedMouse : public Talvek::MouseBase {
public:
    InjectedMouse() { Talvek::InputManager::Instance().OnCreateInstance(this); }
    ~InjectedMouse() override { Talvek::InputManager::Instance().OnDestroyInstance(this); }
    InjectedMouse(const InjectedMouse&) = delete;
    InjectedMouse& operator=(const InjectedMouse&) = delete;

    // The next frame: the button down or up, the cursor at position.
    void Frame(unsigned button, bool down, const Talvek::Vector2& position) {
        previous_ = current_;
        current_[button] = down ? 1 : 0;
        position_ = position;
    }
    bool Triggered(unsigned b) const override { return b < ButtonCount && current_[b] && !previous_[b]; }
    bool Released(unsigned b) const override { return b < ButtonCount && !current_[b] && previous_[b]; }
    bool Pressed(unsigned b) const override { return b < ButtonCount && current_[b] && previous_[b]; }
    bool Depressed(unsigned b) const override { return b < ButtonCount && !current_[b] && !previous_[b]; }
    int MouseWheel() const override { return 0; }
    bool MouseMove() const override { return false; }
    void MouseScreenPosition(const Talvek::Vector2&) override {}
    Talvek::Vector2 MouseScreenPosition() const override { return {}; }
    void MouseClientPosition(const Talvek::Vector2&) override {}
    Talvek::Vector2 MouseClientPosition() const override { return {}; }
    void MouseNormalizedPosition(const Talvek::Vector2& position) override { position_ = position; }
    Talvek::Vector2 MouseNormalizedPosition() const override { return position_; }
    void Update(float) override {}

private:
    Talvek::Vector2 position_;
};

}  // namespace Quillmoor::TestInput
