#include "engine/foundation/os/InputManager.h"

#include <algorithm>

#include "engine/foundation/core/Log.h"

namespace Talvek {

InputManager::InputManager() : Factory<InputDevice>(DeviceTypeCount, false), devices_(DeviceTypeCount) {}

void InputManager::OnCreateInstance(InputDevice* device) {
    if (device == nullptr || device->Type() >= devices_.size()) {
        Log::Error("input device of unknown type %u not listed", device != nullptr ? device->Type() : 0u);
        return;
    }
    std::vector<InputDevice*>& list = devices_[device->Type()];
    device->Index(static_cast<uint32_t>(list.size()));
    list.push_back(device);
}

void InputManager::OnDestroyInstance(InputDevice* device) {
    if (device == nullptr || device->Type() >= devices_.size()) {
        return;
    }
    std::vector<InputDevice*>& list = devices_[device->Type()];
    list.erase(std::remove(list.begin(), list.end(), device), list.end());
}

void InputManager::Update(float dt) {
    for (std::vector<InputDevice*>& list : devices_) {
        for (InputDevice* device : list) {
            device->Update(dt);
        }
    }
}

const std::vector<InputDevice*>& InputManager::Devices(uint32_t type) const {
    static const std::vector<InputDevice*> none;
    return type < devices_.size() ? devices_[type] : none;
}

InputDevice* InputManager::Device(uint32_t type, unsigned index) const {
    const std::vector<InputDevice*>& list = Devices(type);
    return index < list.size() ? list[index] : nullptr;
}

}  // namespace Talvek
