#include "engine/audio/Sound.h"

#include "engine/audio/AudioManager.h"
#include "platform/audio/AudioDevice.h"

namespace Talvek {

using Platform::AudioDevice;

void Sound::Volume(float volume) {
    AudioDevice::ChannelSetAttribute(channel_, AudioDevice::Attribute::Volume, volume);
    volume_ = AudioManager::Instance().SoundVolume() * volume;
}

void Sound::Pan(float pan) { panOn_(channel_, pan); }

bool Sound::IsPlaying() { return isPlayingOn_(channel_); }

void Sound::Position(const Vector3& position) {
    position_ = position;
    placeOn_(channel_);
}

void Sound::Orientation(const Vector3& orientation) {
    orientation_ = orientation;
    placeOn_(channel_);
}

void Sound::Velocity(const Vector3& velocity) {
    velocity_ = velocity;
    placeOn_(channel_);
}

void Sound::Play() {
    if (state_ == Stopped) {
        channel_ = AudioDevice::SampleGetChannel(sample_());
        AudioDevice::ChannelPlay(channel_, true);
    } else if (state_ == Paused) {
        AudioDevice::ChannelPlay(channel_, false);
    }
    state_ = Playing;
}

void Sound::Stop() { stopOn_(channel_); }

void Sound::Pause() { pauseOn_(channel_); }

uint64_t Sound::Length() { return lengthOf_(channel_); }
double Sound::LengthSeconds() { return lengthSecondsOf_(channel_); }
void Sound::SetPitch(float pitch) { AudioDevice::ChannelSetAttribute(channel_, AudioDevice::Attribute::Pitch, pitch); }
void Sound::SetSoundPositionDouble(double fraction) { setPositionFraction_(channel_, fraction); }
double Sound::GetSoundPositionDouble() { return positionFraction_(channel_); }
void Sound::SetSoundPositionByte(uint64_t byte) { setPositionByte_(channel_, byte); }
uint64_t Sound::GetSoundPositionByte() { return positionByte_(channel_); }
void Sound::SetSoundPositionSecond(double seconds) { setPositionSecond_(channel_, seconds); }
double Sound::GetSoundPositionSecond() { return positionSecond_(channel_); }

bool Sound::load_(const char* data, unsigned size) {
    sampleCell_ = new uint32_t(AudioDevice::SampleLoad(data, size, maxPlaybacks_, is3D_ ? AudioDevice::Sample3D : 0));
    return *sampleCell_ != 0;
}

void Sound::unload_() {
    if (sampleCell_ != nullptr) {
        AudioDevice::SampleFree(*sampleCell_);
    }
    delete sampleCell_;
    sampleCell_ = nullptr;
}

}  // namespace Talvek
