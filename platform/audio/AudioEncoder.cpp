#include "platform/audio/AudioEncoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace Talvek::Platform {

std::vector<uint8_t> AudioEncoder::Wav(const std::vector<float>& frames, uint32_t channels, uint32_t rate) {
    auto put32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [](std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto putTag = [](std::vector<uint8_t>& out, const char* tag) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
    };
    auto dataBytes = static_cast<uint32_t>(frames.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<uint16_t>(channels));
    put32(out, rate);
    put32(out, rate * channels * 2);
    put16(out, static_cast<uint16_t>(channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float f : frames) {
        auto v = static_cast<int16_t>(std::lround(std::fmax(-1.0f, std::fmin(1.0f, f)) * 32767.0f));
        put16(out, static_cast<uint16_t>(v));
    }
    return out;
}

std::vector<uint8_t> AudioEncoder::Encode(const char* container, const char* encoderName,
                                          const std::vector<float>& frames, uint32_t channels, uint32_t rate) {
    std::vector<uint8_t> result;
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    AVFormatContext* format = nullptr;
    if (encoder == nullptr || avformat_alloc_output_context2(&format, nullptr, container, nullptr) < 0) {
        return result;
    }
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = static_cast<int>(rate);
    av_channel_layout_default(&codec->ch_layout, static_cast<int>(channels));
    codec->bit_rate = 128000;
    codec->time_base = AVRational{1, static_cast<int>(rate)};
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, codec) >= 0 &&
              avio_open_dyn_buf(&format->pb) >= 0;
    if (ok) {
        stream->time_base = codec->time_base;
        ok = avformat_write_header(format, nullptr) >= 0;
    }
    auto drain = [&] {
        while (avcodec_receive_packet(codec, packet) == 0) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    size_t total = frames.size() / channels;
    int step = codec->frame_size > 0 ? codec->frame_size : 1024;
    for (size_t at = 0; ok && at < total; at += static_cast<size_t>(step)) {
        int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(step), total - at));
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = codec->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        frame->pts = static_cast<int64_t>(at);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (uint32_t c = 0; ok && c < channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < count; ++i) {
                plane[i] = frames[(at + static_cast<size_t>(i)) * channels + c];
            }
        }
        ok = ok && avcodec_send_frame(codec, frame) >= 0;
        av_frame_unref(frame);
        drain();
    }
    if (ok) {
        avcodec_send_frame(codec, nullptr);
        drain();
        av_write_trailer(format);
    }
    if (format->pb != nullptr) {
        uint8_t* bytes = nullptr;
        int size = avio_close_dyn_buf(format->pb, &bytes);
        if (ok && size > 0) {
            result.assign(bytes, bytes + size);
        }
        av_free(bytes);
        format->pb = nullptr;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return result;
}

}  // namespace Talvek::Platform
