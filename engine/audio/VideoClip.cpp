#include "engine/audio/VideoClip.h"

#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "platform/audio/VideoDecoder.h"

namespace Talvek {

using Platform::AudioDevice;
using Platform::VideoDecoder;

bool VideoClipBase::Load(const std::string&) { return false; }

VideoClip::VideoClip() : decoder_(std::make_unique<VideoDecoder>()) {}

VideoClip::~VideoClip() { Unload(); }

bool VideoClip::Load(const std::string& path) {
    Unload();
    std::string file = DataLocation::FindFile(path);
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        Log::Error("video \"%s\": no such file in the data folders", path.c_str());
        return false;
    }
    if (!decoder_->Open(file)) {
        Log::Error("video %s", decoder_->Message().c_str());
        return false;
    }
    if (decoder_->HasAudio()) {
        stream_ = AudioDevice::StreamCreatePush(VideoDecoder::SoundRate, VideoDecoder::SoundChannels,
                                                AudioDevice::SampleFloat);
        if (stream_ == 0) {
            Log::Error("video \"%s\": no sound stream: %s", path.c_str(),
                       AudioDevice::ErrorText(AudioDevice::LastError()));
            decoder_->Close();
            return false;
        }
    }
    Width(decoder_->Width());
    Height(decoder_->Height());
    fps_ = decoder_->FrameRate();
    pixels_.assign(static_cast<size_t>(Width()) * Height() * 4, 0);
    loaded_ = true;
    return true;
}

void VideoClip::Unload() {
    if (stream_ != 0) {
        // Only fails for a stream the device already freed with itself.
        (void)AudioDevice::StreamFree(stream_);
        stream_ = 0;
    }
    decoder_->Close();
    pixels_.clear();
    pixels_.shrink_to_fit();
    sound_.clear();
    pictures_ = 0;
    bytesQueued_ = 0;
    loaded_ = false;
    Width(0);
    Height(0);
    State(PlaybackState::Stopped);
}

void VideoClip::Play() {
    if (State() == PlaybackState::Playing) return;
    State(PlaybackState::Playing);
    if (stream_ != 0 && !AudioDevice::ChannelPlay(stream_, false)) {
        Log::Warning("video sound does not play: %s", AudioDevice::ErrorText(AudioDevice::LastError()));
    }
}

void VideoClip::Pause() {
    if (State() == PlaybackState::Paused) return;
    State(PlaybackState::Paused);
    // Fails only for a stream that is not playing yet, which is paused enough.
    if (stream_ != 0) (void)AudioDevice::ChannelPause(stream_);
}

void VideoClip::Stop() { State(PlaybackState::Stopped); }

void VideoClip::Update(float) {
    if (loaded_) processFrame_();
}

void VideoClip::ExtractFrame(unsigned char* destination) {
    if (!pixels_.empty()) std::memcpy(destination, pixels_.data(), pixels_.size());
}

void VideoClip::pushSound_() {
    decoder_->DecodeAudio(sound_);
    if (sound_.empty()) return;
    auto bytes = static_cast<uint32_t>(sound_.size() * sizeof(float));
    if (AudioDevice::StreamPutData(stream_, sound_.data(), bytes) != AudioDevice::Invalid64) bytesQueued_ += bytes;
    sound_.clear();
}

void VideoClip::processFrame_() {
    uint64_t target = std::numeric_limits<uint64_t>::max();
    if (stream_ == 0) {
        // Without sound nothing paces the reading: one packet per update, pictures as they come.
        (void)decoder_->ReadPacket();
    } else {
        // Keep a margin of sound queued ahead of the clock and a picture packet waiting; one
        // packet per update would let the sound run dry and the clock stall.
        for (int reads = 0; reads < MaxReadsPerUpdate && !decoder_->DemuxEnded(); ++reads) {
            uint64_t played = AudioDevice::ChannelGetPosition(stream_);
            if (played == AudioDevice::Invalid64) played = 0;
            double ahead = (static_cast<double>(bytesQueued_) - static_cast<double>(played)) / BytesPerSecond;
            if (ahead >= SoundAhead && decoder_->QueuedVideo() > 0) break;
            if (decoder_->ReadPacket() == VideoDecoder::Read::Audio) pushSound_();
        }
        pushSound_();
        uint64_t played = AudioDevice::ChannelGetPosition(stream_);
        bool soundDone = decoder_->DemuxEnded() && played != AudioDevice::Invalid64 && played >= bytesQueued_;
        if (!soundDone) {
            double seconds = played == AudioDevice::Invalid64 ? 0.0 : static_cast<double>(played) / BytesPerSecond;
            target = static_cast<uint64_t>(seconds * fps_ + 1e-9);
        }
        // Once the sound has played out the remaining pictures are all shown, so the texture
        // ends on the clip's last one.
    }
    while (pictures_ < target && decoder_->NextPicture(pixels_.data(), Width() * 4)) ++pictures_;
}

}  // namespace Talvek
