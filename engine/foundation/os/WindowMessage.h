// The window procedure's listeners: every window message is offered to them in the order they
// were added, with Win32's message numbers; a listener that sets handled stops the message.
// Listeners are added and called on the main thread.
#pragma once

#include <cstdint>

#include "engine/foundation/templates/DelegateEx.h"

namespace Talvek {

struct WindowMessageParameter : DelegateParameter {
    uint32_t message = 0;
    int32_t lParam = 0;
    uint32_t wParam = 0;   // a wheel message carries its delta (120 per notch) in the high 16 bits
    bool handled = false;
};

using WindowMessageListener = DelegateEx<DelegateParameter&, void>;

// Appends a listener; its object must stay valid until it is removed.
void AddWindowMessageListener(const WindowMessageListener& listener);
// Removes every entry equal to the listener (same object and function).
void RemoveWindowMessageListener(const WindowMessageListener& listener);

// Offers a message to the listeners in order, each with a fresh parameter record;
// true as soon as one of them handled it (the later ones do not see it).
bool DispatchWindowMessage(uint32_t message, uint32_t wParam, int32_t lParam);

}  // namespace Talvek
