#include "tools/bakers/VideoBaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/VideoDecoder.h"
#include "tests/support/ToolRun.h"
#include "tools/bakers/TexturePattern.h"

namespace Talvek::Bake {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("talvek-video-bake-" + std::to_string(getpid()) + "-" + name);
}

// Writes "Video:" and the keys, indented under it.
fs::path writeSource(const std::string& name, const std::string& keys) {
    std::string text = "Video:\n";
    size_t from = 0;
    while (from < keys.size()) {
        const size_t end = keys.find('\n', from);
        text += "  " + keys.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
        from = end == std::string::npos ? keys.size() : end + 1;
    }
    const fs::path path = scratch(name);
    std::ofstream(path) << text;
    return path;
}

TEST(VideoBakerTest, TheToolsClipDecodesToNumberedMovingPicturesAndItsTone) {
    const fs::path source = writeSource("clip.vid.yml",
                                        "Width: 64\nHeight: 48\nFrameRate: 10\nDuration: 1.5\nBars: 4\nBarSpeed: 40\n"
                                        "Tone: {Frequency: 441, Amplitude: 0.5}\n");
    const fs::path output = scratch("clip.mkv");
    std::string errors;
    ASSERT_EQ(Talvek::Test::RunTool("talvek-bake", {"video", source.string(), output.string()}, errors), 0) << errors;

    Platform::VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(output.string())) << decoder.Message();
    EXPECT_EQ(decoder.Width(), 64u);
    EXPECT_EQ(decoder.Height(), 48u);
    EXPECT_DOUBLE_EQ(decoder.FrameRate(), 10.0);
    ASSERT_TRUE(decoder.HasAudio());

    std::vector<std::vector<uint8_t>> pictures;
    std::vector<float> sound;
    std::vector<uint8_t> rgba(64 * 48 * 4);
    for (int reads = 0; reads < 10000 && !decoder.PicturesEnded(); ++reads) {
        (void)decoder.ReadPacket();
        decoder.DecodeAudio(sound);
        while (decoder.NextPicture(rgba.data(), 64 * 4)) {
            pictures.push_back(rgba);
        }
    }
    ASSERT_EQ(pictures.size(), 15u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const uint8_t* centre = &pictures[i][(24 * 64 + 32) * 4];
        EXPECT_EQ(VideoBlockNumber(centre[0], centre[1], centre[2]), int(i)) << "picture " << i;
    }
    // The bars move: 4 pixels a picture, so the top row differs from one picture to the next.
    EXPECT_NE(std::vector<uint8_t>(pictures[0].begin(), pictures[0].begin() + 64 * 4),
              std::vector<uint8_t>(pictures[1].begin(), pictures[1].begin() + 64 * 4));

    // The tone lasts as long as the pictures.
    EXPECT_NEAR(double(sound.size()) / 2, 1.5 * 44100, 2048);
    const float peak = std::fabs(*std::max_element(sound.begin(), sound.end(),
                                                   [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    EXPECT_NEAR(peak, 0.5f, 0.02f);
    fs::remove(source);
    fs::remove(output);
}

// A backdrop pattern stands in for the bars: around the block each picture shows the pattern,
// moved on by the speed, and the block still counts the pictures.
TEST(VideoBakerTest, ABackdropDriftsBehindTheBlockInPlaceOfTheBars) {
    VideoDescription video;
    video.width = 64;
    video.height = 48;
    video.frameRate = 10;
    video.duration = 1.0f;
    video.barSpeed = 20.0f;   // 2 pixels a picture
    const uint8_t low[4] = {0, 40, 0, 255}, high[4] = {120, 200, 80, 255};
    ASSERT_TRUE(DrawPattern("Grass", 3, low, high, video.width, video.height, video.backdropPixels));
    video.backdrop = "Grass";
    for (uint32_t index : {0u, 3u}) {
        const auto picture = VideoPicture(video, index);
        for (uint32_t x : {0u, 5u, 63u}) {
            const uint32_t from = (x + video.width - 2 * index) % video.width;
            const uint8_t* shown = &picture.rgba[(2 * 64 + x) * 4];
            const uint8_t* drawn = &video.backdropPixels[(2 * 64 + from) * 4];
            EXPECT_EQ(std::vector<uint8_t>(shown, shown + 3), std::vector<uint8_t>(drawn, drawn + 3)) << index << " " << x;
        }
        const uint8_t* centre = &picture.rgba[(24 * 64 + 32) * 4];
        EXPECT_EQ(VideoBlockNumber(centre[0], centre[1], centre[2]), int(index));
    }
}

TEST(VideoBakerTest, BlockNumbersSurviveSmallErrorsAndOtherColoursTellNone) {
    for (uint32_t index : {0u, 7u, 42u, 99u, 100u, 137u}) {
        const BlockColour c = VideoBlockColour(index);
        EXPECT_EQ(VideoBlockNumber(c.r, c.g, c.b), int(index % VIDEO_BLOCK_CYCLE)) << index;
        EXPECT_EQ(VideoBlockNumber(c.r + 6, c.g - 6, c.b + 6), int(index % VIDEO_BLOCK_CYCLE)) << index;
    }
    EXPECT_EQ(VideoBlockNumber(255, 255, 255), -1);
    EXPECT_EQ(VideoBlockNumber(27, 15, 40), -1);   // halfway between two numbers
    EXPECT_EQ(VideoBlockNumber(15, 15, 200), -1);
}

TEST(VideoBakerTest, BadSourcesAreRefusedNamingTheKey) {
    struct Case {
        const char* keys;
        const char* key;
    };
    const Case cases[] = {
        {"Height: 48\nFrameRate: 10\nDuration: 1\n", "Width"},
        {"Width: 63\nHeight: 48\nFrameRate: 10\nDuration: 1\n", "Width"},
        {"Width: 64\nHeight: 4000\nFrameRate: 10\nDuration: 1\n", "Height"},
        {"Width: 64\nHeight: 48\nFrameRate: 0\nDuration: 1\n", "FrameRate"},
        {"Width: 64\nHeight: 48\nFrameRate: 10\nDuration: 0.01\n", "Duration"},
        {"Width: 64\nHeight: 48\nFrameRate: 10\nDuration: 100\n", "Duration"},
        {"Width: 64\nHeight: 48\nFrameRate: 10\nDuration: 1\nBars: 0\n", "Bars"},
        {"Width: 64\nHeight: 48\nFrameRate: 10\nDuration: 1\nBackdrop: Plaid\n", "Backdrop"},
        {"Width: 64\nHeight: 48\nFrameRate: 10\nDuration: 1\nTone: 440\n", "Tone"},
        {"Width: 64\nHeight: 48\nFrameRate: 10\nDuration: 1\nTone: {Frequency: 30000, Amplitude: 0.5}\n",
         "Tone.Frequency"},
        {"Width: 64\nHeight: 48\nFrameRate: 10\nDuration: 1\nTone: {Frequency: 440, Amplitude: 2}\n",
         "Tone.Amplitude"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const fs::path path = writeSource("bad.vid.yml", c.keys);
        BakeSource source;
        ASSERT_TRUE(source.Open(path.string()));
        std::vector<uint8_t> file;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(BakeVideo(source, file));
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(path.string() + ": " + c.key), std::string::npos) << log;
        fs::remove(path);
    }
}

}  // namespace
}  // namespace Talvek::Bake
