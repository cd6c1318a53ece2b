// Test videos made in memory by the platform layer's encoder: every picture is filled with a
// colour that tells its number, with a bar moving across it so that pictures differ in motion.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/VideoEncoder.h"
#include "tests/support/AudioMedia.h"

namespace Talvek::Test {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// The colour of picture `index` (0-based) of a test video.
inline Rgb FrameColour(uint32_t index) {
    int step = static_cast<int>(index % 28) * 9;
    return {step, 255 - step, 96};
}

inline Platform::VideoEncoder::Picture MakePicture(uint32_t index, uint32_t width, uint32_t height) {
    Platform::VideoEncoder::Picture picture{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    Rgb colour = FrameColour(index);
    uint32_t bar = (index * 4) % width;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &picture.rgba[(size_t{y} * width + x) * 4];
            bool inBar = x >= bar && x < bar + 4 && y < height / 4;
            p[0] = static_cast<uint8_t>(inBar ? 255 : colour.r);
            p[1] = static_cast<uint8_t>(inBar ? 255 : colour.g);
            p[2] = static_cast<uint8_t>(inBar ? 255 : colour.b);
            p[3] = 255;
        }
    }
    return picture;
}

// `count` pictures of width × height at `fps`, Matroska, with a 440 Hz stereo tone as long as
// the pictures when `sound` is set. A `resizeAt` above 0 switches to `resized` × 3/4 from
// that picture on.
inline std::vector<uint8_t> MakeVideo(uint32_t width, uint32_t height, uint32_t fps, uint32_t count, bool sound,
                                      uint32_t resizeAt = 0, uint32_t resized = 0) {
    std::vector<Platform::VideoEncoder::Picture> pictures;
    for (uint32_t i = 0; i < count; ++i) {
        bool big = resizeAt > 0 && i >= resizeAt;
        pictures.push_back(MakePicture(i, big ? resized : width, big ? resized * 3 / 4 : height));
    }
    std::vector<float> tone;
    if (sound) tone = Sine(44100 * count / fps, 2, 440.0, 44100, 0.25f);
    return Platform::VideoEncoder::Encode(pictures, fps, tone, 44100);
}

// Whether the pixel at (x, y) of an RGBA buffer is within `tolerance` of a colour.
inline bool PixelNear(const uint8_t* rgba, uint32_t width, uint32_t x, uint32_t y, Rgb colour, int tolerance = 12) {
    const uint8_t* p = rgba + (size_t{y} * width + x) * 4;
    return std::abs(p[0] - colour.r) <= tolerance && std::abs(p[1] - colour.g) <= tolerance &&
           std::abs(p[2] - colour.b) <= tolerance;
}

}  // namespace Talvek::Test
