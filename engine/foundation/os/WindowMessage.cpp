#include "engine/foundation/os/WindowMessage.h"

#include <algorithm>
#include <vector>

namespace Talvek {

namespace {

std::vector<WindowMessageListener>& listeners() {
    static std::vector<WindowMessageListener> list;
    return list;
}

}  // namespace

void AddWindowMessageListener(const WindowMessageListener& listener) {
    listeners().push_back(listener);
}

void RemoveWindowMessageListener(const WindowMessageListener& listener) {
    auto& list = listeners();
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

bool DispatchWindowMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    // Indexed, with the size read each time: a listener may add or remove listeners.
    auto& list = listeners();
    for (size_t i = 0; i < list.size(); ++i) {
        WindowMessageListener listener = list[i];
        if (listener.Empty()) {
            continue;
        }
        WindowMessageParameter parameter;
        parameter.message = message;
        parameter.wParam = wParam;
        parameter.lParam = lParam;
        listener(parameter);
        if (parameter.handled) {
            return true;
        }
    }
    return false;
}

}  // namespace Talvek
