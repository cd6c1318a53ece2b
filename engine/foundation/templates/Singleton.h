// One instance per manager class, created on first use and destroyed at process exit.
// First use must happen on one thread before others can reach it (start-up on the main
// thread); nothing here locks. The instance pointer is a template static with default
// visibility, so the engine and the game library share one instance of each singleton.
#pragma once

#include <cstdlib>

namespace Talvek {

template <class T>
class Singleton {
public:
    // The instance, created with T's default constructor on first call; its destruction
    // is registered with the process-exit list then.
    static T* InstancePtr() {
        if (instance_ == nullptr) {
            instance_ = new T();
            std::atexit(&Singleton::Destroy);
        }
        return instance_;
    }

    // The instance as a reference (created on first call).
    static T& Instance() { return *InstancePtr(); }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    // Deletes the instance; the pointer is cleared so that a late use builds a fresh one
    // instead of touching freed memory.
    static void Destroy() {
        T* instance = instance_;
        instance_ = nullptr;
        delete instance;
    }

    static inline T* instance_ = nullptr;
};

}  // namespace Talvek
