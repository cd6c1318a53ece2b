#include "platform/audio/SourcePool.h"

namespace Talvek::Platform {

SourcePool::~SourcePool() {
    if (!free_.empty()) {
        alDeleteSources(static_cast<ALsizei>(free_.size()), free_.data());
    }
}

uint32_t SourcePool::Available() const {
    return static_cast<uint32_t>(free_.size()) + (capacity_ - created_);
}

bool SourcePool::Take(uint32_t count, ALuint* out) {
    if (Available() < count) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!free_.empty()) {
            out[i] = free_.back();
            free_.pop_back();
            continue;
        }
        alGetError();
        alGenSources(1, &out[i]);
        if (alGetError() != AL_NO_ERROR) {
            // The context allows fewer sources than asked for: the pool ends here.
            capacity_ = created_;
            Give(out, i);
            return false;
        }
        ++created_;
    }
    return true;
}

void SourcePool::Give(const ALuint* sources, uint32_t count) {
    free_.insert(free_.end(), sources, sources + count);
}

}  // namespace Talvek::Platform
