// A list of listeners of type T. The owner walks Listeners() in order and calls them.
// Never owns the listeners; not locked (listener lists are changed and walked on one thread).
#pragma once

#include <list>

namespace Talvek {

template <class T>
class Observer {
public:
    // Appends a listener; adding one twice makes it hear everything twice.
    void AddListener(T* listener) { listeners_.push_back(listener); }
    // Removes every entry equal to the listener.
    void RemoveListener(T* listener) { listeners_.remove(listener); }
    // Empties the list without deleting the listeners.
    void RemoveAllListeners() { listeners_.clear(); }
    // The listeners in the order they were added.
    const std::list<T*>& Listeners() const { return listeners_; }

private:
    std::list<T*> listeners_;
};

}  // namespace Talvek
