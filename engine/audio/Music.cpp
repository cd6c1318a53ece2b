#include "engine/audio/Music.h"

#include <cstring>

#include "engine/audio/AudioManager.h"
#include "platform/audio/AudioDevice.h"

namespace Talvek {

using Platform::AudioDevice;

void Music::Volume(float volume) {
    AudioDevice::ChannelSetAttribute(Stream(), AudioDevice::Attribute::Volume, volume);
    volume_ = AudioManager::Instance().MusicVolume() * volume;
}

float Music::Volume() {
    float value = 0.0f;
    AudioDevice::ChannelGetAttribute(Stream(), AudioDevice::Attribute::Volume, &value);
    float music = AudioManager::Instance().MusicVolume();
    return music > 0.0f ? value / music : 0.0f;
}

void Music::Pan(float pan) { panOn_(Stream(), pan); }

bool Music::IsPlaying() { return isPlayingOn_(Stream()); }

void Music::Position(const Vector3& position) {
    position_ = position;
    placeOn_(Stream());
}

void Music::Orientation(const Vector3& orientation) {
    orientation_ = orientation;
    placeOn_(Stream());
}

void Music::Velocity(const Vector3& velocity) {
    velocity_ = velocity;
    placeOn_(Stream());
}

void Music::Play() {
    if (state_ != Playing) {
        AudioDevice::ChannelPlay(Stream(), true);
    }
    state_ = Playing;
}

void Music::Stop() { stopOn_(Stream()); }

void Music::Pause() { pauseOn_(Stream()); }

uint64_t Music::TrackLength() { return lengthOf_(Stream()); }
double Music::TrackLengthSeconds() { return lengthSecondsOf_(Stream()); }
void Music::SetTrackPositionDouble(double fraction) { setPositionFraction_(Stream(), fraction); }
double Music::GetTrackPositionDouble() { return positionFraction_(Stream()); }
void Music::SetTrackPositionByte(uint64_t byte) { setPositionByte_(Stream(), byte); }
uint64_t Music::GetTrackPositionByte() { return positionByte_(Stream()); }
void Music::SetTrackPositionSecond(double seconds) { setPositionSecond_(Stream(), seconds); }
double Music::GetTrackPositionSecond() { return positionSecond_(Stream()); }

bool Music::load_(const char* data, unsigned size) {
    streamCell_ = new uint32_t(0);
    memory_ = new char[size];
    if (size > 0) {
        std::memcpy(memory_, data, size);
    }
    *streamCell_ = AudioDevice::StreamCreateMemory(memory_, size, is3D_ ? AudioDevice::Sample3D : 0);
    return *streamCell_ != 0;
}

void Music::unload_() {
    // The stream reads the memory copy, so it goes first.
    if (streamCell_ != nullptr) {
        AudioDevice::StreamFree(*streamCell_);
    }
    delete streamCell_;
    delete[] memory_;
    streamCell_ = nullptr;
    memory_ = nullptr;
}

}  // namespace Talvek
