// Remembers the count and size words a loader has read from a baked image, so that after
// every pointer run is fixed it can tell whether a fix-up rewrote one of them (a count word
// that is also another record's pointer field: the records overlap). Counts are trusted only
// when Unchanged() holds after the last fix-up.
#pragma once

#include <cstdint>
#include <vector>

namespace Talvek {

class BakedWordGuard {
public:
    // The word's current value, remembered for the later check.
    uint32_t Read(const uint32_t& word) {
        words_.push_back({&word, word});
        return word;
    }
    // True when every remembered word still holds the value it was read with.
    bool Unchanged() const {
        for (const Entry& entry : words_) {
            if (*entry.word != entry.value) {
                return false;
            }
        }
        return true;
    }

private:
    struct Entry {
        const uint32_t* word;
        uint32_t value;
    };
    std::vector<Entry> words_;
};

}  // namespace Talvek
