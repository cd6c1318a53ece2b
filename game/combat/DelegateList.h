// A combatant's list of listeners (hit or kill), each an {object, function} delegate taking
// one pointer. Listeners are appended by other systems and never removed. Update thread only.
#pragma once

#include <vector>

#include "engine/foundation/templates/DelegateEx.h"

namespace Quillmoor {

class DelegateList {
public:
    using Listener = Talvek::DelegateEx<void*, void>;

    void Add(const Listener& listener) { listeners_.push_back(listener); }
    std::size_t Size() const { return listeners_.size(); }

    // Calls every listener in list order with the argument, skipping empty ones. The size is
    // read again before each call, so a listener added during the pass runs in that pass.
    void Invoke(void* argument) const {
        for (std::size_t i = 0; i < listeners_.size(); ++i) {
            const Listener listener = listeners_[i];   // a copy: an append may move the vector
            if (!listener.Empty()) {
                listener(argument);
            }
        }
    }

private:
    std::vector<Listener> listeners_;
};

}  // namespace Quillmoor
