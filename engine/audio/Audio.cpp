#include "engine/audio/Audio.h"

#include <cmath>

#include "engine/foundation/data/FileSystem.h"
#include "engine/foundation/core/Log.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/DecoderLog.h"

namespace Talvek {

using Platform::AudioDevice;

void Audio::Volume(float volume) { volume_ = volume; }
void Audio::Pan(float pan) { pan_ = pan; }
bool Audio::IsPlaying() { return state_ == Playing; }
void Audio::Position(const Vector3& position) { position_ = position; }
void Audio::Orientation(const Vector3& orientation) { orientation_ = orientation; }
void Audio::Velocity(const Vector3& velocity) { velocity_ = velocity; }

bool Audio::load_(const std::string& path) {
    char* data = nullptr;
    unsigned size = 0;
    const bool read = FileSystem::MemoryFromFilePath(path, data, size);
    if (!read) {
        Log::Error("Audio file \"%s\": cannot be read", path.c_str());
    } else if (size == 0) {
        // An empty file is as broken as a damaged one, and the decoder says nothing of it.
        Log::Error("Audio file \"%s\": the file is empty", path.c_str());
    }
    bool loaded = false;
    {
        const Platform::DecoderFileScope naming(path);
        loaded = load_(data, size);
    }
    if (!loaded && size > 0) {
        Log::Error("Audio file \"%s\": %s", path.c_str(), AudioDevice::ErrorText(AudioDevice::LastError()));
    }
    delete[] data;
    return loaded;
}

void Audio::stopOn_(uint32_t handle) {
    if (state_ == Playing || state_ == Paused) {
        AudioDevice::ChannelStop(handle);
        state_ = Stopped;
    }
}

void Audio::pauseOn_(uint32_t handle) {
    if (state_ == Playing) {
        AudioDevice::ChannelPause(handle);
        state_ = Paused;
    }
}

bool Audio::isPlayingOn_(uint32_t handle) {
    if (state_ == Playing && AudioDevice::ChannelIsActive(handle) != AudioDevice::Activity::Playing) {
        state_ = Stopped;
    }
    return state_ == Playing;
}

void Audio::panOn_(uint32_t handle, float pan) {
    pan_ = pan;
    if (state_ != Stopped) {
        AudioDevice::ChannelSetAttribute(handle, AudioDevice::Attribute::Pan, pan);
    }
}

void Audio::placeOn_(uint32_t handle) {
    if (state_ == Stopped || !is3D_) {
        return;
    }
    AudioDevice::Vector position{position_.x, position_.y, position_.z};
    AudioDevice::Vector orientation{orientation_.x, orientation_.y, orientation_.z};
    AudioDevice::Vector velocity{velocity_.x, velocity_.y, velocity_.z};
    AudioDevice::ChannelSet3DPosition(handle, &position, &orientation, &velocity);
    AudioDevice::Apply3D();
}

uint64_t Audio::lengthOf_(uint32_t handle) { return AudioDevice::ChannelGetLength(handle); }

double Audio::lengthSecondsOf_(uint32_t handle) {
    return AudioDevice::ChannelBytes2Seconds(handle, lengthOf_(handle));
}

void Audio::setPositionFraction_(uint32_t handle, double fraction) {
    uint64_t length = lengthOf_(handle);
    if (length == AudioDevice::Invalid64) {
        return;   // no channel: nothing to move
    }
    // Kept within the length: a fraction outside 0..1 (or not a number) would not convert.
    double bytes = static_cast<double>(length) * fraction;
    if (!(bytes > 0.0)) {
        bytes = 0.0;
    }
    uint64_t target = bytes >= static_cast<double>(length) ? length : static_cast<uint64_t>(bytes);
    AudioDevice::ChannelSetPosition(handle, target);
}

double Audio::positionFraction_(uint32_t handle) {
    return static_cast<double>(AudioDevice::ChannelGetPosition(handle)) / static_cast<double>(lengthOf_(handle));
}

void Audio::setPositionByte_(uint32_t handle, uint64_t byte) { AudioDevice::ChannelSetPosition(handle, byte); }

uint64_t Audio::positionByte_(uint32_t handle) { return AudioDevice::ChannelGetPosition(handle); }

void Audio::setPositionSecond_(uint32_t handle, double seconds) {
    setPositionFraction_(handle, seconds / lengthSecondsOf_(handle));
}

double Audio::positionSecond_(uint32_t handle) {
    return AudioDevice::ChannelBytes2Seconds(handle, AudioDevice::ChannelGetPosition(handle));
}

}  // namespace Talvek
