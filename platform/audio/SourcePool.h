// The OpenAL sources that channels play on, created on demand up to a fixed number and
// handed back for reuse. Used under the audio device's lock only.
#pragma once

#include <cstdint>
#include <vector>

#include <AL/al.h>

namespace Talvek::Platform {

class SourcePool {
public:
    explicit SourcePool(uint32_t capacity) : capacity_(capacity) {}
    ~SourcePool();
    SourcePool(const SourcePool&) = delete;
    SourcePool& operator=(const SourcePool&) = delete;

    // Takes `count` sources into `out`; false (and nothing taken) when fewer are left.
    bool Take(uint32_t count, ALuint* out);
    void Give(const ALuint* sources, uint32_t count);
    uint32_t Available() const;

private:
    uint32_t capacity_;
    uint32_t created_ = 0;
    std::vector<ALuint> free_;
};

}  // namespace Talvek::Platform
