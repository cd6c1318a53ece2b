// Owns the list of input devices per device type and updates them all once per frame, on the
// main thread inside the frame handshake. Devices are created through its factory (one plant
// per type, registered while the engine library loads).
#pragma once

#include <vector>

#include "engine/foundation/templates/Factory.h"
#include "engine/foundation/os/InputDevice.h"
#include "engine/foundation/templates/Singleton.h"

namespace Talvek {

class InputManager : public Factory<InputDevice>, public Singleton<InputManager> {
public:
    enum InputDeviceID : uint32_t { MouseID = 0, KeyboardID = 1, DeviceTypeCount = 2 };

    // Two empty plant slots (not growable) and two empty device lists.
    InputManager();

    // The device's index becomes the length of its type's list, and it is appended.
    void OnCreateInstance(InputDevice* device) override;
    // Removes every occurrence of the device from its list; the others keep their index.
    void OnDestroyInstance(InputDevice* device) override;

    // Updates every device: mice first, then keyboards, each list in order.
    void Update(float dt);

    // The devices of a type in creation order (an empty list for an unknown type).
    const std::vector<InputDevice*>& Devices(uint32_t type) const;
    // The device of a type at a position in its list; null when there is none.
    InputDevice* Device(uint32_t type, unsigned index) const;

    InputDeviceID Type() const { return type_; }
    void Type(InputDeviceID type) { type_ = type; }
    unsigned Index() const { return index_; }
    void Index(unsigned index) { index_ = index; }

private:
    std::vector<std::vector<InputDevice*>> devices_;
    InputDeviceID type_ = MouseID;
    unsigned index_ = 0;
};

}  // namespace Talvek
