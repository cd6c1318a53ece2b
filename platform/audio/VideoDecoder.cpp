#include "platform/audio/VideoDecoder.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/audio/DecoderLog.h"

namespace Talvek::Platform {
namespace {

constexpr const char* SelfContainedFormats = "matroska,webm,mov,mp4,avi,ogg,mpeg,mpegts,flv,ivf,nut,m4v,h264,hevc";

// Lets a container open only the clip's own file: a playlist or reference naming any other
// file or address is refused.
int openOwnFileOnly(AVFormatContext* format, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
    const auto* own = static_cast<const std::string*>(format->opaque);
    std::string asked = url != nullptr ? url : "";
    if (own == nullptr || (asked != *own && asked != "file:" + *own) || (flags & AVIO_FLAG_WRITE) != 0) {
        return AVERROR(EPERM);
    }
    return avio_open2(pb, url, flags, &format->interrupt_callback, options);
}

}  // namespace

VideoDecoder::~VideoDecoder() { Close(); }

bool VideoDecoder::fail_(const std::string& what) {
    error_ = "\"" + path_ + "\": " + what;
    Close();
    return false;
}

void VideoDecoder::Close() {
    for (auto* queue : {&videoQueue_, &audioQueue_}) {
        for (AVPacket* packet : *queue) av_packet_free(&packet);
        queue->clear();
    }
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    swr_free(&resampler_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    avformat_close_input(&format_);
    videoStream_ = audioStream_ = -1;
    width_ = height_ = 0;
    demuxEnded_ = videoFlushed_ = videoDrained_ = audioFlushed_ = false;
}

bool VideoDecoder::openDecoder_(int stream, AVCodecContext*& context) {
    const AVCodecParameters* parameters = format_->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) return false;
    context = avcodec_alloc_context3(codec);
    return context != nullptr && avcodec_parameters_to_context(context, parameters) >= 0 &&
           avcodec_open2(context, codec, nullptr) >= 0;
}

bool VideoDecoder::Open(const std::string& path) {
    Close();
    path_ = path;
    error_.clear();
    const DecoderFileScope naming(path_);
    format_ = avformat_alloc_context();
    if (format_ == nullptr) return fail_("out of memory");
    format_->opaque = &path_;
    format_->io_open = openOwnFileOnly;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // Only containers that hold their streams themselves: no playlist or list of other files.
    av_dict_set(&options, "format_whitelist", SelfContainedFormats, 0);
    int opened = avformat_open_input(&format_, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        format_ = nullptr;   // freed by the failed open
        return fail_("cannot be opened as a video file");
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) return fail_("its streams cannot be read");
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        // When a file has several streams of a kind, the last one plays.
        AVMediaType type = format_->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO) videoStream_ = static_cast<int>(i);
        if (type == AVMEDIA_TYPE_AUDIO) audioStream_ = static_cast<int>(i);
    }
    if (videoStream_ < 0) return fail_("holds no video stream");
    if (!openDecoder_(videoStream_, video_)) return fail_("has no usable video decoder");
    if (video_->width <= 0 || video_->height <= 0 || video_->width > static_cast<int>(MaxSize) ||
        video_->height > static_cast<int>(MaxSize)) {
        return fail_("has an unusable picture size");
    }
    width_ = static_cast<uint32_t>(video_->width);
    height_ = static_cast<uint32_t>(video_->height);
    const AVStream* stream = format_->streams[videoStream_];
    AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                       : stream->r_frame_rate;
    frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    if (audioStream_ >= 0) {
        if (!openDecoder_(audioStream_, audio_)) return fail_("has no usable audio decoder");
        AVChannelLayout in;
        if (audio_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audio_->ch_layout.nb_channels <= 0) {
            av_channel_layout_default(&in, audio_->ch_layout.nb_channels > 0 ? audio_->ch_layout.nb_channels : 2);
        } else if (av_channel_layout_copy(&in, &audio_->ch_layout) < 0) {
            return fail_("out of memory");
        }
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        int made = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_FLT, SoundRate, &in, audio_->sample_fmt,
                                       audio_->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || swr_init(resampler_) < 0) return fail_("its sound cannot be converted");
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (frame_ == nullptr || packet_ == nullptr) return fail_("out of memory");
    return true;
}

VideoDecoder::Read VideoDecoder::ReadPacket() {
    if (format_ == nullptr || demuxEnded_) return Read::End;
    const DecoderFileScope naming(path_);
    if (av_read_frame(format_, packet_) < 0) {
        demuxEnded_ = true;
        return Read::End;
    }
    Read kind = Read::Other;
    std::deque<AVPacket*>* queue = nullptr;
    if (packet_->stream_index == videoStream_) {
        kind = Read::Video;
        queue = &videoQueue_;
    } else if (packet_->stream_index == audioStream_) {
        kind = Read::Audio;
        queue = &audioQueue_;
    }
    AVPacket* held = queue != nullptr ? av_packet_clone(packet_) : nullptr;
    av_packet_unref(packet_);
    if (held == nullptr) return Read::Other;
    queue->push_back(held);
    return kind;
}

void VideoDecoder::DecodeAudio(std::vector<float>& out) {
    if (audio_ == nullptr) return;
    const DecoderFileScope naming(path_);
    auto convert = [&](const uint8_t** data, int samples) {
        int room = swr_get_out_samples(resampler_, samples);
        if (room <= 0) return;
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(room) * SoundChannels);
        auto* target = reinterpret_cast<uint8_t*>(out.data() + at);
        int made = swr_convert(resampler_, &target, room, data, samples);
        out.resize(at + static_cast<size_t>(made > 0 ? made : 0) * SoundChannels);
    };
    auto receive = [&] {
        while (avcodec_receive_frame(audio_, frame_) == 0) {
            convert(const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
            av_frame_unref(frame_);
        }
    };
    while (!audioQueue_.empty()) {
        AVPacket* packet = audioQueue_.front();
        audioQueue_.pop_front();
        // A damaged packet is skipped; the sound goes on with the next one.
        if (avcodec_send_packet(audio_, packet) == AVERROR(EAGAIN)) {
            receive();
            (void)avcodec_send_packet(audio_, packet);   // retried once after making room
        }
        av_packet_free(&packet);
        receive();
    }
    if (demuxEnded_ && !audioFlushed_) {
        audioFlushed_ = true;
        (void)avcodec_send_packet(audio_, nullptr);   // an error only means it was drained already
        receive();
        convert(nullptr, 0);
    }
}

bool VideoDecoder::NextPicture(uint8_t* rgba, uint32_t pitch) {
    if (video_ == nullptr || videoDrained_) return false;
    const DecoderFileScope naming(path_);
    for (;;) {
        int got = avcodec_receive_frame(video_, frame_);
        if (got == 0) {
            // Every picture is scaled to the size fixed at opening, whatever size it has.
            scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height,
                                           static_cast<AVPixelFormat>(frame_->format), static_cast<int>(width_),
                                           static_cast<int>(height_), AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                           nullptr, nullptr);
            bool ok = scaler_ != nullptr;
            if (ok) {
                uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
                int strides[4] = {static_cast<int>(pitch), 0, 0, 0};
                ok = sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides) > 0;
            }
            av_frame_unref(frame_);
            if (ok) return true;
            continue;   // a picture that cannot be converted is dropped
        }
        if (got == AVERROR_EOF) {
            videoDrained_ = true;
            return false;
        }
        if (got != AVERROR(EAGAIN)) return false;
        if (!videoQueue_.empty()) {
            AVPacket* packet = videoQueue_.front();
            videoQueue_.pop_front();
            (void)avcodec_send_packet(video_, packet);   // a damaged packet only loses its picture
            av_packet_free(&packet);
        } else if (demuxEnded_ && !videoFlushed_) {
            videoFlushed_ = true;
            (void)avcodec_send_packet(video_, nullptr);
        } else {
            return false;
        }
    }
}

}  // namespace Talvek::Platform
