#include "platform/audio/Voice.h"

#include <algorithm>

namespace Talvek::Platform {

void Voice::Attach(const ALuint* sources, uint32_t count) {
    count_ = count;
    for (uint32_t i = 0; i < count; ++i) {
        sources_[i] = sources[i];
        ALuint source = sources_[i];
        alSourcei(source, AL_BUFFER, 0);
        alSourcef(source, AL_PITCH, 1.0f);
        alSourcei(source, AL_LOOPING, AL_FALSE);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        if (count == 1) {
            alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        } else {
            // Hard left and hard right at unit distance, with no fall-off: on a stereo output
            // each source lands in its own channel untouched.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            alSource3f(source, AL_POSITION, i == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
        }
    }
}

uint32_t Voice::Detach(ALuint* out) {
    uint32_t count = count_;
    if (count > 0) {
        alSourceStopv(static_cast<ALsizei>(count), sources_);
        for (uint32_t i = 0; i < count; ++i) {
            alSourcei(sources_[i], AL_BUFFER, 0);
            out[i] = sources_[i];
            sources_[i] = 0;
        }
    }
    count_ = 0;
    return count;
}

void Voice::Buffers(ALuint left, ALuint right) {
    alSourcei(sources_[0], AL_BUFFER, static_cast<ALint>(left));
    if (count_ == 2) {
        alSourcei(sources_[1], AL_BUFFER, static_cast<ALint>(right));
    }
}

void Voice::Queue(ALuint left, ALuint right) {
    alSourceQueueBuffers(sources_[0], 1, &left);
    if (count_ == 2) {
        alSourceQueueBuffers(sources_[1], 1, &right);
    }
}

ALint Voice::Processed() const {
    ALint processed = 0;
    alGetSourcei(sources_[0], AL_BUFFERS_PROCESSED, &processed);
    if (count_ == 2) {
        // The pair plays in step, but a mixer pass may fall between the two queries.
        ALint other = 0;
        alGetSourcei(sources_[1], AL_BUFFERS_PROCESSED, &other);
        processed = std::min(processed, other);
    }
    return processed;
}

void Voice::Unqueue(ALuint& left, ALuint& right) {
    alSourceUnqueueBuffers(sources_[0], 1, &left);
    right = 0;
    if (count_ == 2) {
        alSourceUnqueueBuffers(sources_[1], 1, &right);
    }
}

void Voice::Clear() {
    Stop();
    for (uint32_t i = 0; i < count_; ++i) {
        alSourcei(sources_[i], AL_BUFFER, 0);
    }
    Rewind();
}

void Voice::Play() { alSourcePlayv(static_cast<ALsizei>(count_), sources_); }
void Voice::Pause() { alSourcePausev(static_cast<ALsizei>(count_), sources_); }
void Voice::Stop() { alSourceStopv(static_cast<ALsizei>(count_), sources_); }
void Voice::Rewind() { alSourceRewindv(static_cast<ALsizei>(count_), sources_); }

ALint Voice::State() const {
    ALint state = AL_INITIAL;
    alGetSourcei(sources_[0], AL_SOURCE_STATE, &state);
    return state;
}

ALint Voice::Offset() const {
    ALint offset = 0;
    alGetSourcei(sources_[0], AL_SAMPLE_OFFSET, &offset);
    return offset;
}

void Voice::Offset(ALint frame) {
    for (uint32_t i = 0; i < count_; ++i) {
        alSourcei(sources_[i], AL_SAMPLE_OFFSET, frame);
    }
}

void Voice::Gains(float volume, float pan, float category) {
    float gain = std::clamp(volume, 0.0f, 1.0f) * category;
    if (count_ == 1) {
        alSourcef(sources_[0], AL_GAIN, gain);
        return;
    }
    float balance = std::clamp(pan, -1.0f, 1.0f);
    alSourcef(sources_[0], AL_GAIN, gain * std::min(1.0f, 1.0f - balance));
    alSourcef(sources_[1], AL_GAIN, gain * std::min(1.0f, 1.0f + balance));
}

// The engine's frame is left-handed, OpenAL's right-handed: z flips.
void Voice::Place(const AudioDevice::Vector& position, const AudioDevice::Vector& velocity,
                  const AudioDevice::Vector& direction, float rolloff) {
    if (count_ != 1) {
        return;
    }
    alSource3f(sources_[0], AL_POSITION, position.x, position.y, -position.z);
    alSource3f(sources_[0], AL_VELOCITY, velocity.x, velocity.y, -velocity.z);
    alSource3f(sources_[0], AL_DIRECTION, direction.x, direction.y, -direction.z);
    alSourcef(sources_[0], AL_ROLLOFF_FACTOR, rolloff);
}

}  // namespace Talvek::Platform
