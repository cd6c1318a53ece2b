// One channel's OpenAL sources, driven as one: a 2D voice is a pair of mono sources placed
// hard left and hard right (a balance pan is then two gains, and the rendered channels are
// exact), a 3D voice a single positioned mono source. Used under the device's lock only.
#pragma once

#include <cstdint>

#include <AL/al.h>

#include "platform/audio/AudioDevice.h"

namespace Talvek::Platform {

class Voice {
public:
    // Takes over `count` sources (2 for 2D, 1 for 3D) and sets them up for that use.
    void Attach(const ALuint* sources, uint32_t count);
    // Stops the sources, clears their buffers and hands them back in `out` (up to 2).
    uint32_t Detach(ALuint* out);
    bool Attached() const { return count_ > 0; }
    uint32_t Count() const { return count_; }

    // Plays static buffers; a 3D voice plays only `left` (the mono mix).
    void Buffers(ALuint left, ALuint right);
    // Appends one buffer per source to the queues.
    void Queue(ALuint left, ALuint right);
    ALint Processed() const;
    // Removes the oldest processed buffer of each source.
    void Unqueue(ALuint& left, ALuint& right);
    // Stops and empties both queues, whatever has been processed, and rewinds.
    void Clear();

    void Play();
    void Pause();
    void Stop();
    void Rewind();
    ALint State() const;
    ALint Offset() const;
    void Offset(ALint frame);

    // Channel volume × category gain, split by a balance pan on 2D voices.
    void Gains(float volume, float pan, float category);
    void Place(const AudioDevice::Vector& position, const AudioDevice::Vector& velocity,
               const AudioDevice::Vector& direction, float rolloff);

private:
    ALuint sources_[2] = {0, 0};
    uint32_t count_ = 0;
};

}  // namespace Talvek::Platform
