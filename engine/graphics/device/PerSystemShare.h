// The GPU objects that every user of one graphics system shares (the model vertex formats, a
// full-screen quad), one set per system. Each system is a GL context of its own: a buffer or
// vertex-array name made in one means nothing, or another object, in another, so a set shared
// across systems would have one device draw through another's names, and the driver then
// reads past the end of whatever buffer the name happens to point at. The first user of a
// system makes its set, the last one frees it.
// Threads: any thread may acquire and release (the table is behind a mutex); the objects
// themselves are used as the GPU layer allows.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace Talvek {

class GraphicsSystem;

template <class Objects>
class PerSystemShare {
public:
    // The system's set; make(graphics, objects) fills it when the caller is its first user.
    // The reference stays valid until that user's Release.
    template <class Make>
    Objects& Acquire(GraphicsSystem* graphics, Make make) {
        std::lock_guard lock(mutex_);
        Entry* entry = find_(graphics);
        if (entry == nullptr) {
            entries_.push_back(std::make_unique<Entry>());
            entry = entries_.back().get();
            entry->graphics = graphics;
        }
        if (entry->users++ == 0) {
            make(graphics, entry->objects);
        }
        return entry->objects;
    }

    // Gives back one use of the system's set; free(graphics, objects) runs when it was the
    // last. A system without users is ignored.
    template <class Free>
    void Release(GraphicsSystem* graphics, Free free) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->graphics == graphics) {
                if (--(*it)->users == 0) {
                    free(graphics, (*it)->objects);
                    entries_.erase(it);
                }
                return;
            }
        }
    }

    // The system's set while it has users, else null.
    Objects* Find(GraphicsSystem* graphics) {
        std::lock_guard lock(mutex_);
        Entry* entry = find_(graphics);
        return entry != nullptr ? &entry->objects : nullptr;
    }

    // How many users the system's set has now.
    unsigned Users(GraphicsSystem* graphics) {
        std::lock_guard lock(mutex_);
        const Entry* entry = find_(graphics);
        return entry != nullptr ? entry->users : 0;
    }

private:
    struct Entry {
        GraphicsSystem* graphics = nullptr;
        unsigned users = 0;
        Objects objects{};
    };

    Entry* find_(GraphicsSystem* graphics) {
        for (const std::unique_ptr<Entry>& entry : entries_) {
            if (entry->graphics == graphics) {
                return entry.get();
            }
        }
        return nullptr;
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Entry>> entries_;   // owned; addresses stay put for the callers
};

}  // namespace Talvek
