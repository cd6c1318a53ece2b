/*
 * Pulls an in-memory audio file through FFmpeg's demuxer, codec and resampler and hands out
 * interleaved float frames at the caller's rate. Open builds that chain and, if a step fails,
 * tears down what it had built. Read empties a pending buffer, and when nothing is left there
 * decodeMore_ feeds packets to the codec until convert_ has appended resampled frames. Seek only
 * repositions the demuxer and resets the state; convert_ later drops the frames that lie before
 * the target. DecodeAll runs the same path to the end in one call.
 */
#include "platform/audio/AudioDecoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace Talvek::Platform {

namespace {

constexpr int ioBufferSize = 16 * 1024;
constexpr uint64_t seekPreroll = 8192;   // output frames decoded and dropped before a seek target

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

AudioDecoder::~AudioDecoder() { close_(); }

// Stores the reason before the teardown, so Message() still has it afterwards. The constant false
// lets Open report and leave in one statement.
bool AudioDecoder::fail_(const std::string& what) {
    error_ = what;
    close_();
    return false;
}

// Works on a half-built chain as well: these FFmpeg calls accept a null pointer and leave the
// member null, so repeated calls do no harm.
void AudioDecoder::close_() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    // With custom I/O, closing the format context leaves io_ to this class. The buffer is taken
    // from io_->buffer because FFmpeg may have replaced the one Open allocated.
    if (io_ != nullptr) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int AudioDecoder::readPacket_(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<AudioDecoder*>(opaque);
    uint64_t left = self->size_ - self->cursor_;
    if (left == 0) {
        return AVERROR_EOF;
    }
    // A request beyond the end is cut short: with 100 bytes left, a request for 16384 returns 100,
    // and the next call reports the end.
    size_t count = static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(size)));
    std::memcpy(buffer, self->data_ + self->cursor_, count);
    self->cursor_ += count;
    return static_cast<int>(count);
}

// Without a seek callback some containers (Ogg among them) cannot find their streams'
// durations and give no frames, so the memory source answers size queries and seeks.
int64_t AudioDecoder::seekTo_(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<AudioDecoder*>(opaque);
    int64_t size = static_cast<int64_t>(self->size_);
    int64_t target = 0;
    // AVSEEK_FORCE is a hint bit laid over whence and is masked off first. The size query returns
    // without moving the cursor.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = static_cast<int64_t>(self->cursor_) + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return -1;
    }
    // A target equal to the size is legal and makes the next read report the end. Refusing
    // anything larger keeps cursor_ <= size_, without which the unsigned subtraction in
    // readPacket_ would wrap.
    if (target < 0 || target > size) {
        return -1;
    }
    self->cursor_ = static_cast<uint64_t>(target);
    return target;
}

bool AudioDecoder::Open(const void* data, uint64_t size, uint32_t frequency, uint32_t channels) {
    // A decoder can be opened again: the old chain goes first, and the resets below keep leftover
    // frames or an unfinished seek from leaking into the new file.
    close_();
    data_ = static_cast<const uint8_t*>(data);
    size_ = size;
    cursor_ = 0;
    frequency_ = frequency;
    ended_ = false;
    flushed_ = false;
    pending_.clear();
    pendingRead_ = 0;
    decodedFrame_ = 0;
    skipTo_ = 0;
    placePending_ = false;
    if (data == nullptr || size == 0) {
        return fail_("empty data");
    }

    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    io_ = avio_alloc_context(ioBuffer, ioBufferSize, 0, this, &AudioDecoder::readPacket_, nullptr,
                             &AudioDecoder::seekTo_);
    format_ = avformat_alloc_context();
    if (io_ == nullptr || format_ == nullptr) {
        // The buffer has no owner until avio_alloc_context succeeds. After that close_ frees it
        // through io_, so it is freed here only when io_ is null.
        av_free(io_ == nullptr ? ioBuffer : nullptr);
        return fail_("out of memory");
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure FFmpeg frees the context and nulls format_, so the close_ inside fail_ does not
    // free it twice.
    if (int result = avformat_open_input(&format_, nullptr, nullptr, nullptr); result < 0) {
        return fail_("not a readable audio file (" + errorText(result) + ")");
    }
    if (int result = avformat_find_stream_info(format_, nullptr); result < 0) {
        return fail_("no stream information (" + errorText(result) + ")");
    }
    const AVCodec* codec = nullptr;
    streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex_ < 0 || codec == nullptr) {
        return fail_("no audio stream with a known decoder");
    }
    AVStream* stream = format_->streams[streamIndex_];
    codec_ = avcodec_alloc_context3(codec);
    if (codec_ == nullptr || avcodec_parameters_to_context(codec_, stream->codecpar) < 0) {
        return fail_("cannot set up the decoder");
    }
    if (int result = avcodec_open2(codec_, codec, nullptr); result < 0) {
        return fail_("cannot open the decoder (" + errorText(result) + ")");
    }
    if (codec_->ch_layout.nb_channels <= 0 || codec_->sample_rate <= 0) {
        return fail_("the audio stream has no channels or no sample rate");
    }
    sourceChannels_ = static_cast<uint32_t>(codec_->ch_layout.nb_channels);
    // Output is mono or stereo: with 0 requested, a 6-channel file gives 2 and a mono file stays
    // at 1; a request above 2 is cut to 2.
    channels_ = channels == 0 ? std::min<uint32_t>(sourceChannels_, 2) : std::min<uint32_t>(channels, 2);

    AVChannelLayout inLayout{};
    // Some files give a channel count without saying which speakers they mean; the resampler needs
    // a real layout, so the usual one for that count is assumed.
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inLayout, codec_->ch_layout.nb_channels);
    } else {
        av_channel_layout_copy(&inLayout, &codec_->ch_layout);
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, static_cast<int>(channels_));
    int result = swr_alloc_set_opts2(&resampler_, &outLayout, AV_SAMPLE_FMT_FLT,
                                     static_cast<int>(frequency_), &inLayout, codec_->sample_fmt,
                                     codec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (result < 0 || swr_init(resampler_) < 0) {
        return fail_("cannot convert the stream's sample format");
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (frame_ == nullptr || packet_ == nullptr) {
        return fail_("out of memory");
    }

    AVRational outBase{1, static_cast<int>(frequency_)};
    // Only an estimate, replaced once decoding reaches the end. A duration of 96000 in a 1/48000
    // time base is 2 seconds, so 88200 frames at 44100 Hz; 0 means unknown.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        lengthFrames_ = static_cast<uint64_t>(av_rescale_q(stream->duration, stream->time_base, outBase));
    } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
        lengthFrames_ = static_cast<uint64_t>(av_rescale_q(format_->duration, AV_TIME_BASE_Q, outBase));
    } else {
        lengthFrames_ = 0;
    }
    error_.clear();
    return true;
}

bool AudioDecoder::convert_(const AVFrame* frame) {
    if (placePending_ && frame != nullptr) {
        // First frame after a seek: its timestamp says where the output now stands.
        placePending_ = false;
        int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        if (pts != AV_NOPTS_VALUE) {
            AVStream* stream = format_->streams[streamIndex_];
            // A stream's timestamps need not begin at 0, so its start time is subtracted here and
            // added back in Seek.
            int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            int64_t at = av_rescale_q(pts - start, stream->time_base, AVRational{1, static_cast<int>(frequency_)});
            decodedFrame_ = static_cast<uint64_t>(std::max<int64_t>(at, 0));
        } else {
            decodedFrame_ = skipTo_;
        }
    }
    // Read samples are removed only when they make up at least half of the buffer, which keeps the
    // cost of moving the rest in proportion to what was read.
    if (pendingRead_ > 0 && pendingRead_ * 2 >= pending_.size()) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingRead_));
        pendingRead_ = 0;
    }
    // This is an upper bound that includes samples the resampler still holds; the buffer grows by
    // that much and is trimmed to the real count afterwards.
    int room = swr_get_out_samples(resampler_, frame != nullptr ? frame->nb_samples : 0);
    if (room <= 0) {
        return false;
    }
    size_t start = pending_.size();
    pending_.resize(start + static_cast<size_t>(room) * channels_);
    auto* out = reinterpret_cast<uint8_t*>(pending_.data() + start);
    int got = swr_convert(resampler_, &out, room,
                          frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                          frame != nullptr ? frame->nb_samples : 0);
    if (got <= 0) {
        pending_.resize(start);
        return false;
    }
    uint64_t drop = 0;
    // Example at equal rates: with a target of 44100, a landing at 35000 and 1152 frames per
    // block, seven blocks are dropped whole, which brings the position to 43064. The eighth loses
    // 1036 frames and keeps 116.
    if (skipTo_ > decodedFrame_) {
        drop = std::min<uint64_t>(skipTo_ - decodedFrame_, static_cast<uint64_t>(got));
    }
    decodedFrame_ += static_cast<uint64_t>(got);
    size_t kept = (static_cast<size_t>(got) - static_cast<size_t>(drop)) * channels_;
    if (drop > 0) {
        std::memmove(pending_.data() + start, pending_.data() + start + drop * channels_, kept * sizeof(float));
    }
    pending_.resize(start + kept);
    return kept > 0;
}

bool AudioDecoder::decodeMore_() {
    if (format_ == nullptr) {
        return false;
    }
    while (!ended_) {
        // The codec is asked for output before it gets input, since one packet may yield several
        // frames. Input is read only after it answers EAGAIN.
        int result = avcodec_receive_frame(codec_, frame_);
        if (result == 0) {
            bool produced = convert_(frame_);
            av_frame_unref(frame_);
            if (produced) {
                return true;
            }
            continue;
        }
        if (result != AVERROR(EAGAIN)) {
            // Drained or a decoding fault: what was decoded so far is the whole stream.
            while (convert_(nullptr)) {
            }
            ended_ = true;
            lengthFrames_ = decodedFrame_;
            return pendingFrames_() > 0;
        }
        // The codec wants more input although it was already told there is none; ending here
        // prevents an endless loop.
        if (flushed_) {
            ended_ = true;
            lengthFrames_ = decodedFrame_;
            return false;
        }
        // Any read failure, not just the end of the file, counts as the end of input. The null
        // packet makes the codec release the frames it still holds.
        if (av_read_frame(format_, packet_) < 0) {
            avcodec_send_packet(codec_, nullptr);
            flushed_ = true;
            continue;
        }
        if (packet_->stream_index == streamIndex_) {
            // A damaged packet is skipped; the decoder resynchronises on the next one.
            avcodec_send_packet(codec_, packet_);
        }
        av_packet_unref(packet_);
    }
    return false;
}

uint32_t AudioDecoder::Read(float* out, uint32_t frames) {
    uint32_t done = 0;
    while (done < frames) {
        // Decoding happens only when the buffer is empty, so a short count means that the stream
        // has ended.
        if (pendingFrames_() == 0 && !decodeMore_()) {
            break;
        }
        uint64_t take = std::min<uint64_t>(pendingFrames_(), frames - done);
        std::memcpy(out + static_cast<size_t>(done) * channels_, pending_.data() + pendingRead_,
                    static_cast<size_t>(take) * channels_ * sizeof(float));
        pendingRead_ += static_cast<size_t>(take) * channels_;
        done += static_cast<uint32_t>(take);
    }
    if (pendingRead_ == pending_.size()) {
        pending_.clear();
        pendingRead_ = 0;
    }
    return done;
}

bool AudioDecoder::Seek(uint64_t frame) {
    if (format_ == nullptr) {
        return false;
    }
    AVStream* stream = format_->streams[streamIndex_];
    int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Land a little early and decode up to the frame: some codecs (MP3 with its bit
    // reservoir) give silence for the first packets after a jump.
    uint64_t early = frame > seekPreroll ? frame - seekPreroll : 0;
    int64_t target = start + av_rescale_q(static_cast<int64_t>(early), AVRational{1, static_cast<int>(frequency_)},
                                          stream->time_base);
    // If the container cannot reach the target, the start of the stream is tried. That still
    // works, because convert_ drops everything decoded before the target.
    if (av_seek_frame(format_, streamIndex_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format_, streamIndex_, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
        return false;
    }
    avcodec_flush_buffers(codec_);
    // Drop what the resampler still holds from before the seek.
    swr_close(resampler_);
    swr_init(resampler_);
    pending_.clear();
    pendingRead_ = 0;
    ended_ = false;
    flushed_ = false;
    // decodedFrame_ is provisional until the first decoded frame's timestamp corrects it. Without
    // a timestamp it stays equal to skipTo_, and nothing is dropped.
    skipTo_ = frame;
    placePending_ = true;
    decodedFrame_ = frame;
    return true;
}

bool AudioDecoder::DecodeAll(const void* data, uint64_t size, uint32_t frequency, uint32_t channels,
                        std::vector<float>& out, uint32_t& outChannels, std::string& error) {
    AudioDecoder decoder;
    if (!decoder.Open(data, size, frequency, channels)) {
        error = decoder.Message();
        return false;
    }
    outChannels = decoder.Channels();
    out.clear();
    // The length may be a wrong estimate or 0, so it only sizes the reservation; the loop runs
    // until Read returns 0.
    out.reserve(static_cast<size_t>(decoder.LengthFrames()) * outChannels + 1024);
    std::vector<float> block(4096 * outChannels);
    while (uint32_t got = decoder.Read(block.data(), 4096)) {
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got) * outChannels);
    }
    if (out.empty()) {
        error = "the file holds no decodable audio";
        return false;
    }
    return true;
}

}  // namespace Talvek::Platform
