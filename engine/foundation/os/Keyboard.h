// The keyboard: the down state of the Win32 virtual keys 0..254 in this frame and in the one
// before, so that a key that went down this frame (triggered) differs from one held (pressed).
// Updated on the main thread in the frame handshake; queried from the update thread.
#pragma once

#include <array>
#include <cstdint>

#include "engine/foundation/templates/FactoryPlant.h"
#include "engine/foundation/os/InputDevice.h"

namespace Talvek {

class Keyboard;

class KeyboardBase : public InputDevice {
public:
    static constexpr unsigned KeyCount = 255;

    KeyboardBase();

    // Down now, up in the frame before.
    virtual bool Triggered(unsigned key) const = 0;
    // Up now, down in the frame before.
    virtual bool Released(unsigned key) const = 0;
    // Down now and in the frame before (held).
    virtual bool Pressed(unsigned key) const = 0;

    // The queries of the index-th keyboard of the InputManager; false when there is no such
    // keyboard or the key is 255 or more.
    static bool IsTriggered(unsigned key, unsigned index = 0);
    static bool IsReleased(unsigned key, unsigned index = 0);
    static bool IsPressed(unsigned key, unsigned index = 0);

    // The keyboard's plant, registered into the InputManager while the engine library loads.
    static FactoryPlant<InputDevice, Keyboard> factoryPlant_;

protected:
    std::array<uint8_t, KeyCount> current_{};
    std::array<uint8_t, KeyCount> previous_{};
};

class Keyboard : public KeyboardBase {
public:
    // Moves this frame's state to the previous one and reads the keys that are down now.
    void Update(float dt) override;

    bool Triggered(unsigned key) const override;
    bool Released(unsigned key) const override;
    bool Pressed(unsigned key) const override;
};

}  // namespace Talvek
