#include "platform/audio/VideoEncoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace Talvek::Platform {
namespace {

struct Output {
    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;

    void drain(AVCodecContext* codec, AVStream* stream) {
        while (avcodec_receive_packet(codec, packet) == 0) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            (void)av_interleaved_write_frame(format, packet);   // a lost packet shows as damage in the file
        }
    }
};

// A picture encoder for one size; headers travel in the stream so that a new size can follow.
// Later sequences go without B-frames: their reordering delay would step the decoding times back.
AVCodecContext* openPictureEncoder(uint32_t width, uint32_t height, uint32_t fps, bool reorder) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* codec = encoder != nullptr ? avcodec_alloc_context3(encoder) : nullptr;
    if (codec == nullptr) return nullptr;
    codec->width = static_cast<int>(width);
    codec->height = static_cast<int>(height);
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, static_cast<int>(fps)};
    codec->framerate = AVRational{static_cast<int>(fps), 1};
    codec->gop_size = 12;
    codec->max_b_frames = reorder ? 2 : 0;
    codec->bit_rate = 2000000;
    if (avcodec_open2(codec, encoder, nullptr) < 0) avcodec_free_context(&codec);
    return codec;
}

}  // namespace

std::vector<uint8_t> VideoEncoder::Encode(const std::vector<Picture>& pictures, uint32_t fps,
                                          const std::vector<float>& stereo, uint32_t rate) {
    std::vector<uint8_t> result;
    if (pictures.empty() || fps == 0) return result;
    Output out;
    if (avformat_alloc_output_context2(&out.format, nullptr, "matroska", nullptr) < 0) return result;
    out.packet = av_packet_alloc();
    AVCodecContext* video = openPictureEncoder(pictures[0].width, pictures[0].height, fps, true);
    AVStream* videoStream = avformat_new_stream(out.format, nullptr);
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    bool ok = video != nullptr && videoStream != nullptr &&
              avcodec_parameters_from_context(videoStream->codecpar, video) >= 0;
    if (ok) videoStream->time_base = video->time_base;
    if (ok && !stereo.empty()) {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_F32LE);
        audio = encoder != nullptr ? avcodec_alloc_context3(encoder) : nullptr;
        audioStream = avformat_new_stream(out.format, nullptr);
        ok = audio != nullptr && audioStream != nullptr;
        if (ok) {
            audio->sample_fmt = AV_SAMPLE_FMT_FLT;
            audio->sample_rate = static_cast<int>(rate);
            av_channel_layout_default(&audio->ch_layout, 2);
            audio->time_base = AVRational{1, static_cast<int>(rate)};
            ok = avcodec_open2(audio, encoder, nullptr) >= 0 &&
                 avcodec_parameters_from_context(audioStream->codecpar, audio) >= 0;
            audioStream->time_base = audio->time_base;
        }
    }
    ok = ok && avio_open_dyn_buf(&out.format->pb) >= 0 && avformat_write_header(out.format, nullptr) >= 0;

    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    size_t soundFrames = stereo.size() / 2;
    size_t soundAt = 0;
    auto writeSoundUntil = [&](double seconds) {
        size_t until = std::min(soundFrames, static_cast<size_t>(seconds * rate));
        while (ok && audio != nullptr && soundAt < until) {
            int count = static_cast<int>(std::min<size_t>(1024, until - soundAt));
            frame->nb_samples = count;
            frame->format = AV_SAMPLE_FMT_FLT;
            frame->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
            frame->pts = static_cast<int64_t>(soundAt);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (ok) std::copy_n(stereo.data() + soundAt * 2, count * 2, reinterpret_cast<float*>(frame->data[0]));
            ok = ok && avcodec_send_frame(audio, frame) >= 0;
            av_frame_unref(frame);
            out.drain(audio, audioStream);
            soundAt += static_cast<size_t>(count);
        }
    };
    for (size_t i = 0; ok && i < pictures.size(); ++i) {
        const Picture& picture = pictures[i];
        if (picture.width != static_cast<uint32_t>(video->width) || picture.height != static_cast<uint32_t>(video->height)) {
            (void)avcodec_send_frame(video, nullptr);
            out.drain(video, videoStream);
            avcodec_free_context(&video);
            video = openPictureEncoder(picture.width, picture.height, fps, false);
            ok = video != nullptr;
            if (!ok) break;
        }
        frame->width = video->width;
        frame->height = video->height;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->pts = static_cast<int64_t>(i);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        scaler = sws_getCachedContext(scaler, video->width, video->height, AV_PIX_FMT_RGBA, video->width,
                                      video->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (ok && scaler != nullptr) {
            const uint8_t* planes[4] = {picture.rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {static_cast<int>(picture.width * 4), 0, 0, 0};
            sws_scale(scaler, planes, strides, 0, video->height, frame->data, frame->linesize);
        }
        ok = ok && scaler != nullptr && avcodec_send_frame(video, frame) >= 0;
        av_frame_unref(frame);
        out.drain(video, videoStream);
        writeSoundUntil(static_cast<double>(i + 1) / fps);
    }
    writeSoundUntil(1e9);
    if (ok) {
        (void)avcodec_send_frame(video, nullptr);
        out.drain(video, videoStream);
        if (audio != nullptr) {
            (void)avcodec_send_frame(audio, nullptr);
            out.drain(audio, audioStream);
        }
        ok = av_write_trailer(out.format) >= 0;
    }
    if (out.format->pb != nullptr) {
        uint8_t* bytes = nullptr;
        int size = avio_close_dyn_buf(out.format->pb, &bytes);
        if (ok && size > 0) result.assign(bytes, bytes + size);
        av_free(bytes);
        out.format->pb = nullptr;
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&out.packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_free_context(out.format);
    return result;
}

}  // namespace Talvek::Platform
