// Makes a video from a readable description, for the demo's screens and the tests: vertical
// bars moving across the picture, a block in its middle whose colour tells the picture's
// number, and an optional steady tone. Encoded by the platform encoder (MPEG-4 with B-frames,
// PCM float sound at 44.1 kHz, Matroska).
// The source holds one "Video" mapping: Width and Height (even, 16 to 1920 by 16 to 1080),
// FrameRate (1 to 60), Duration (seconds, up to 60), Bars (count, 1 to 64, default 8),
// BarSpeed (pixels a second, default 40) and an optional Tone mapping {Frequency, Amplitude}.
// With Backdrop (a pattern of TexturePattern.h, drawn from Seed between Colour and Colour2)
// the pattern drifts at BarSpeed in place of the bars.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/VideoEncoder.h"
#include "tools/bakers/BakeSource.h"

namespace Talvek::Bake {

struct VideoDescription {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameRate = 25;
    float duration = 0.0f;
    uint32_t bars = 8;
    float barSpeed = 40.0f;
    std::string backdrop;                     // empty: the bars
    std::vector<uint8_t> backdropPixels;      // the backdrop pattern, width x height RGBA
    float toneFrequency = 0.0f;   // 0: no sound
    float toneAmplitude = 0.0f;
};

struct BlockColour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// Pictures with distinct block colours: the colour tells the number modulo this.
constexpr uint32_t VIDEO_BLOCK_CYCLE = 100;
constexpr uint32_t VIDEO_SOUND_RATE = 44100;

// The block colour of picture `index` (0-based): red counts the units, green the tens, in
// steps of 25, so that compression and filtering cannot move one number onto the next.
BlockColour VideoBlockColour(uint32_t index);
// The picture number (modulo VIDEO_BLOCK_CYCLE) a colour tells, or -1 for a colour that is
// not a block colour within 8 per channel.
int VideoBlockNumber(int r, int g, int b);

// The description a source gives; false (logged with the file and the key) on a bad source.
bool ReadVideo(const BakeSource& source, VideoDescription& out);
// The number of pictures of the description: its duration times its frame rate, rounded.
uint32_t VideoPictureCount(const VideoDescription& video);
// Picture `index` of the description.
Platform::VideoEncoder::Picture VideoPicture(const VideoDescription& video, uint32_t index);
// The whole video file; false (logged) on a bad source or when the encoder fails.
bool BakeVideo(const BakeSource& source, std::vector<uint8_t>& file);

}  // namespace Talvek::Bake
