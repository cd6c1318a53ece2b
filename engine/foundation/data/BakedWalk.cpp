#include "engine/foundation/data/BakedWalk.h"

#include "engine/foundation/core/Log.h"

namespace Talvek {

bool BakedWalk::Run(uint32_t count, uint32_t least, uint32_t most, const char* what) const {
    if (count < least || count > most) {
        Log::Error("%s: %s has a run of %u pointers, where %u to %u belong", image_.Name().c_str(), what, count,
                   least, most);
        return false;
    }
    return true;
}

bool BakedWalk::Text(const char* field, size_t size, const char* what) const {
    for (size_t i = 0; i < size; ++i) {
        if (field[i] == '\0') {
            return true;
        }
    }
    Log::Error("%s: %s is not terminated within its %zu bytes", image_.Name().c_str(), what, size);
    return false;
}

}  // namespace Talvek
