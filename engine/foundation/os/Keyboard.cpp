#include "engine/foundation/os/Keyboard.h"

#include "engine/foundation/os/InputManager.h"
#include "platform/os/InputBackend.h"

namespace Talvek {

FactoryPlant<InputDevice, Keyboard> KeyboardBase::factoryPlant_;

namespace {

// Registers the plant after it exists: both are in this file, constructed in order.
const bool keyboardRegistered = [] {
    InputManager::Instance().RegisterFactoryPlant(InputManager::KeyboardID, &KeyboardBase::factoryPlant_);
    return true;
}();

const KeyboardBase* keyboard(unsigned index) {
    return static_cast<const KeyboardBase*>(InputManager::Instance().Device(InputManager::KeyboardID, index));
}

}  // namespace

KeyboardBase::KeyboardBase() : InputDevice(InputManager::KeyboardID) {}

bool KeyboardBase::IsTriggered(unsigned key, unsigned index) {
    const KeyboardBase* device = keyboard(index);
    return device != nullptr && device->Triggered(key);
}

bool KeyboardBase::IsReleased(unsigned key, unsigned index) {
    const KeyboardBase* device = keyboard(index);
    return device != nullptr && device->Released(key);
}

bool KeyboardBase::IsPressed(unsigned key, unsigned index) {
    const KeyboardBase* device = keyboard(index);
    return device != nullptr && device->Pressed(key);
}

void Keyboard::Update(float) {
    const Platform::InputBackend& input = Platform::InputBackend::Instance();
    previous_ = current_;
    for (unsigned key = 0; key < KeyCount; ++key) {
        current_[key] = input.KeyDown(static_cast<uint8_t>(key)) ? 1 : 0;
    }
}

bool Keyboard::Triggered(unsigned key) const {
    return key < KeyCount && current_[key] != 0 && previous_[key] == 0;
}

bool Keyboard::Released(unsigned key) const {
    return key < KeyCount && current_[key] == 0 && previous_[key] != 0;
}

bool Keyboard::Pressed(unsigned key) const {
    return key < KeyCount && current_[key] != 0 && previous_[key] != 0;
}

}  // namespace Talvek
