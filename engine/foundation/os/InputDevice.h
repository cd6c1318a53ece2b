// The base of every input device: its type id and its position in the manager's list of that
// type. Devices are made through the InputManager's factory and updated once per frame on the
// main thread; the game reads their last-frame state from the update thread between updates.
#pragma once

#include <cstdint>

namespace Talvek {

class InputDevice {
public:
    explicit InputDevice(uint32_t type = 0) : type_(type) {}
    InputDevice(const InputDevice&) = default;
    InputDevice& operator=(const InputDevice&) = default;
    virtual ~InputDevice() = default;

    // Reads the device's state for the frame; the base has none.
    virtual void Update(float dt) {}

    uint32_t Type() const { return type_; }
    void Type(uint32_t type) { type_ = type; }
    uint32_t Index() const { return index_; }
    void Index(uint32_t index) { index_ = index; }

protected:
    uint32_t type_;
    uint32_t index_ = 0;
};

}  // namespace Talvek
