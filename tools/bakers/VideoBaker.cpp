/*
 * Turns a video source into an encoded clip of numbered test pictures with an optional tone.
 * BakeVideo reads and checks the description, paints every picture from its index alone,
 * synthesises sound of the same length and passes it all to the encoder in one call, so the whole
 * clip is in memory at once. Each picture carries its index, modulo a cycle, as the colour of a
 * central block, which VideoBlockNumber turns back into a number. ReadVideo's checks must come
 * before painting, which divides by the frame rate and bar count.
 */
#include "tools/bakers/VideoBaker.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/core/Log.h"
#include "tools/bakers/TexturePattern.h"

namespace Talvek::Bake {
namespace {

constexpr float MAX_DURATION = 60.0f;
// A digit d is stored as the level 15 + 25 * d, from 15 to 240. The tolerance must stay below half
// a step so that neighbouring digits cannot be confused: 3 is accepted from 82 to 98 and 4 from
// 107 to 123.
constexpr int BLOCK_BASE = 15;
constexpr int BLOCK_STEP = 25;
constexpr int BLOCK_BLUE = 40;
constexpr int BLOCK_TOLERANCE = 8;

// The bars' colours, in turn from the left.
constexpr uint8_t BAR_COLOURS[6][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235},
                                       {16, 235, 16},   {235, 16, 235}, {16, 16, 235}};

// The digit a channel tells, or -1.
int digit(int value) {
    // Rounds to the nearest digit, then checks how far off the level was: 97 gives 3, being 7 away
    // from 90, while 101 also rounds to 3 but is 11 away and gives -1.
    const int d = static_cast<int>(std::lround(static_cast<double>(value - BLOCK_BASE) / BLOCK_STEP));
    if (d < 0 || d > 9 || std::abs(value - (BLOCK_BASE + d * BLOCK_STEP)) > BLOCK_TOLERANCE) {
        return -1;
    }
    return d;
}

bool tone(const BakeSource& source, VideoDescription& out) {
    const FileObjectSubNode* node = source.Root().Object("Tone");
    if (node == nullptr) {
        // A Tone key that is present but not a mapping is an error; only a missing key means a
        // silent clip.
        if (source.Root()["Tone"] != nullptr) {
            return source.Fail("Tone", "must be a mapping with Frequency and Amplitude");
        }
        return true;
    }
    if (!source.Number(*node, "Tone", "Frequency", out.toneFrequency, true) ||
        !source.Number(*node, "Tone", "Amplitude", out.toneAmplitude, true)) {
        return false;
    }
    // Written as a negated range so that NaN is refused too. The upper bound is half the sound
    // rate, above which a sampled sine would alias to another pitch.
    if (!(out.toneFrequency > 0.0f && out.toneFrequency < VIDEO_SOUND_RATE / 2.0f)) {
        return source.Fail("Tone.Frequency", "must be above 0 and below 22050");
    }
    if (!(out.toneAmplitude >= 0.0f && out.toneAmplitude <= 1.0f)) {
        return source.Fail("Tone.Amplitude", "must be 0 to 1");
    }
    return true;
}

}  // namespace

// Red carries the units and green the tens, with blue as a fixed marker: 37 gives 190, 90, 40. The
// cycle must not exceed 100, since the tens have room for one digit.
BlockColour VideoBlockColour(uint32_t index) {
    const uint32_t n = index % VIDEO_BLOCK_CYCLE;
    return {static_cast<uint8_t>(BLOCK_BASE + static_cast<int>(n % 10) * BLOCK_STEP),
            static_cast<uint8_t>(BLOCK_BASE + static_cast<int>(n / 10) * BLOCK_STEP), static_cast<uint8_t>(BLOCK_BLUE)};
}

// Undoes VideoBlockColour within the tolerance, so 190, 90, 40 gives 37. The result is the index
// within the cycle, not the full index. The blue check rejects the bars, whose blue is 235 or 16.
int VideoBlockNumber(int r, int g, int b) {
    const int units = digit(r);
    const int tens = digit(g);
    if (units < 0 || tens < 0 || std::abs(b - BLOCK_BLUE) > BLOCK_TOLERANCE) {
        return -1;
    }
    return tens * 10 + units;
}

namespace {

// The optional drifting pattern behind the block, drawn once at the picture's size (it tiles).
bool backdrop(const BakeSource& source, VideoDescription& out) {
    const FileObjectSubNode& root = source.Root();
    float low[4] = {0, 0, 0, 255}, high[4] = {255, 255, 255, 255};
    uint32_t seed = 1;
    if (!source.OptionalText(root, "", "Backdrop", out.backdrop) || !source.Numbers(root, "", "Colour", 4, low) ||
        !source.Numbers(root, "", "Colour2", 4, high) || !source.Unsigned(root, "", "Seed", seed)) {
        return false;
    }
    // Without a backdrop the pixel buffer stays unfilled, which makes VideoPicture paint bars; the
    // colour ranges are then not checked.
    if (out.backdrop.empty()) {
        return true;
    }
    uint8_t from[4], to[4];
    for (int c = 0; c < 4; ++c) {
        // The negated test also refuses NaN, which must not reach the casts below.
        if (!(low[c] >= 0.0f && low[c] <= 255.0f && high[c] >= 0.0f && high[c] <= 255.0f)) {
            return source.Fail(low[c] >= 0.0f && low[c] <= 255.0f ? "Colour2" : "Colour", "channels run from 0 to 255");
        }
        from[c] = static_cast<uint8_t>(low[c]);
        to[c] = static_cast<uint8_t>(high[c]);
    }
    // Uses out.width and out.height, so ReadVideo has to check the size before calling this.
    if (!DrawPattern(out.backdrop, seed, from, to, out.width, out.height, out.backdropPixels)) {
        return source.Fail("Backdrop", "\"" + out.backdrop + "\" is none of " + PatternNames());
    }
    return true;
}

}  // namespace

bool ReadVideo(const BakeSource& source, VideoDescription& out) {
    const FileObjectSubNode& root = source.Root();
    if (!source.Unsigned(root, "", "Width", out.width, true) || !source.Unsigned(root, "", "Height", out.height, true) ||
        !source.Unsigned(root, "", "FrameRate", out.frameRate, true) ||
        !source.Number(root, "", "Duration", out.duration, true) || !source.Unsigned(root, "", "Bars", out.bars) ||
        !source.Number(root, "", "BarSpeed", out.barSpeed)) {
        return false;
    }
    // The encoder halves the colour planes: sizes are even.
    if (out.width < 16 || out.width > 1920 || out.width % 2 != 0) {
        return source.Fail("Width", "must be even, 16 to 1920");
    }
    if (out.height < 16 || out.height > 1080 || out.height % 2 != 0) {
        return source.Fail("Height", "must be even, 16 to 1080");
    }
    if (out.frameRate < 1 || out.frameRate > 60) {
        return source.Fail("FrameRate", "must be 1 to 60");
    }
    if (!(out.duration > 0.0f && out.duration <= MAX_DURATION)) {
        return source.Fail("Duration", "must be above 0 and at most 60 seconds");
    }
    // A positive duration can still round to no pictures: 0.01 seconds at 30 a second is 0.3,
    // which rounds to 0.
    if (VideoPictureCount(out) == 0) {
        return source.Fail("Duration", "is shorter than one picture");
    }
    if (out.bars < 1 || out.bars > 64) {
        return source.Fail("Bars", "must be 1 to 64");
    }
    if (!std::isfinite(out.barSpeed) || std::fabs(out.barSpeed) > 10000.0f) {
        return source.Fail("BarSpeed", "must be a number of at most 10000 pixels a second");
    }
    return backdrop(source, out) && tone(source, out);
}

// Rounds to the nearest whole picture, so 2.5 seconds at 25 a second, 62.5, gives 63.
uint32_t VideoPictureCount(const VideoDescription& video) {
    return static_cast<uint32_t>(std::lround(static_cast<double>(video.duration) * video.frameRate));
}

Platform::VideoEncoder::Picture VideoPicture(const VideoDescription& video, uint32_t index) {
    Platform::VideoEncoder::Picture picture{video.width, video.height,
                                            std::vector<uint8_t>(size_t{video.width} * video.height * 4)};
    const double barWidth = static_cast<double>(video.width) / video.bars;
    // Pixels drifted by this picture's time, worked out from the index so that no error builds up:
    // 60 pixels a second at picture 15 of 30 a second is 30. A positive speed moves the background
    // to the right.
    const double shift = static_cast<double>(video.barSpeed) * index / video.frameRate;
    const BlockColour block = VideoBlockColour(index);
    const uint32_t left = video.width / 4;
    const uint32_t top = video.height / 4;
    for (uint32_t y = 0; y < video.height; ++y) {
        for (uint32_t x = 0; x < video.width; ++x) {
            uint8_t* p = &picture.rgba[(size_t{y} * video.width + x) * 4];
            // The block covers the middle half each way; at width 640 that is columns 160 to 479.
            if (x >= left && x < video.width - left && y >= top && y < video.height - top) {
                p[0] = block.r;
                p[1] = block.g;
                p[2] = block.b;
            } else if (!video.backdropPixels.empty()) {
                const auto from = static_cast<long long>(std::floor(x - shift));
                // The remainder of a negative number is negative, so the width is added before the
                // second remainder: column 0 shifted by 30 in a width of 320 reads column 290.
                const auto column = static_cast<uint32_t>(((from % video.width) + video.width) % video.width);
                std::memcpy(p, &video.backdropPixels[(size_t{y} * video.width + column) * 4], 3);
            } else {
                // Floor, not truncation, keeps the bars on both sides of zero apart. A position of
                // -0.56 bars is bar -1, which wraps to the last colour.
                const auto bar = static_cast<long long>(std::floor((x - shift) / barWidth));
                const uint8_t* colour = BAR_COLOURS[((bar % 6) + 6) % 6];
                p[0] = colour[0];
                p[1] = colour[1];
                p[2] = colour[2];
            }
            p[3] = 255;
        }
    }
    return picture;
}

bool BakeVideo(const BakeSource& source, std::vector<uint8_t>& file) {
    VideoDescription video;
    if (!ReadVideo(source, video)) {
        return false;
    }
    std::vector<Platform::VideoEncoder::Picture> pictures;
    const uint32_t count = VideoPictureCount(video);
    pictures.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        pictures.push_back(VideoPicture(video, i));
    }
    std::vector<float> sound;
    if (video.toneFrequency > 0.0f) {
        // As long as the pictures, so the clip's clock runs to its last one.
        const size_t frames = size_t{count} * VIDEO_SOUND_RATE / video.frameRate;
        // Interleaved stereo: two equal samples a frame, left then right.
        sound.resize(frames * 2);
        // The phase advance in radians from one sample to the next.
        const double step = 2.0 * M_PI * video.toneFrequency / VIDEO_SOUND_RATE;
        for (size_t i = 0; i < frames; ++i) {
            const auto value = static_cast<float>(video.toneAmplitude * std::sin(step * static_cast<double>(i)));
            sound[i * 2] = value;
            sound[i * 2 + 1] = value;
        }
    }
    file = Platform::VideoEncoder::Encode(pictures, video.frameRate, sound, VIDEO_SOUND_RATE);
    // An empty result is how a refusal shows; file has then already been overwritten with it.
    if (file.empty()) {
        Log::Error("%s: the video encoder refused the clip", source.Path().c_str());
        return false;
    }
    return true;
}

}  // namespace Talvek::Bake
