// Bounded mutation runs over the FFmpeg decoder wrappers, seeded with short real files: a
// baked sound and a baked music track of the game's data, and a short clip baked here by the
// tool. Every mutated file is decoded or refused within a bounded number of steps, its output
// stays whole frames, and (under the sanitizers) nothing reads or writes outside its buffers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/DecoderLog.h"
#include "platform/audio/VideoDecoder.h"
#include "tests/support/Mutator.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace Talvek::Platform {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t Rate = 44100;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The libraries report many faults in damaged files: they are counted here, not printed.
class DecoderMutationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecoderLogger([this](DecoderLogLevel, const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override { SetDecoderLogger({}); }

    std::vector<std::string> lines_;
};

TEST_F(DecoderMutationTest, MutatedSoundsAndMusicDecodeOrAreRefused) {
    struct Seed {
        const char* path;
        unsigned rounds;
    };
    const Seed seeds[] = {{"Sounds/LaylaStep.wav", 300}, {"Music/DemoDusk.ogg", 60}};
    Talvek::Test::Mutator mutator(23);
    for (const Seed& seed : seeds) {
        const std::string whole = readAll(fs::path(Talvek::Test::DataDir()) / seed.path);
        ASSERT_FALSE(whole.empty()) << "no " << seed.path << " in " << Talvek::Test::DataDir();
        unsigned decoded = 0;
        for (unsigned round = 0; round < seed.rounds; ++round) {
            const std::string bytes = mutator.Mutate(whole);
            std::vector<float> out;
            uint32_t channels = 0;
            std::string error;
            if (AudioDecoder::DecodeAll(bytes.data(), bytes.size(), Rate, 0, out, channels, error)) {
                ++decoded;
                ASSERT_TRUE(channels == 1 || channels == 2) << seed.path << " round " << round;
                EXPECT_EQ(out.size() % channels, 0u) << seed.path << " round " << round;
            } else {
                EXPECT_FALSE(error.empty()) << seed.path << " round " << round;
            }
        }
        EXPECT_GT(decoded, 0u) << seed.path;   // most edits leave a decodable file
    }
}

TEST_F(DecoderMutationTest, MutatedClipsPlayOutOrAreRefused) {
    char pattern[] = "/tmp/talvek-clips-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    {
        std::ofstream(dir / "clip.vid.yml") << "Video:\n  Width: 32\n  Height: 24\n  FrameRate: 10\n  Duration: 0.5\n"
                                               "  Bars: 2\n  BarSpeed: 20\n  Tone: {Frequency: 441, Amplitude: 0.5}\n";
    }
    std::string errors;
    ASSERT_EQ(Talvek::Test::RunTool("talvek-bake", {"video", (dir / "clip.vid.yml").string(), (dir / "clip.mkv").string()},
                            errors),
              0)
        << errors;
    const std::string whole = readAll(dir / "clip.mkv");
    ASSERT_FALSE(whole.empty());
    Talvek::Test::Mutator mutator(29);
    unsigned opened = 0;
    for (unsigned round = 0; round < 60; ++round) {
        const std::string bytes = mutator.Mutate(whole);
        const fs::path path = dir / "mutated.mkv";
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        VideoDecoder decoder;
        if (!decoder.Open(path.string())) {
            EXPECT_NE(decoder.Message().find("mutated.mkv"), std::string::npos) << decoder.Message();
            continue;
        }
        ++opened;
        ASSERT_LE(decoder.Width(), VideoDecoder::MaxSize);
        ASSERT_LE(decoder.Height(), VideoDecoder::MaxSize);
        std::vector<uint8_t> rgba(static_cast<size_t>(decoder.Width()) * decoder.Height() * 4);
        std::vector<float> sound;
        for (int step = 0; step < 2000 && !decoder.PicturesEnded(); ++step) {
            static_cast<void>(decoder.ReadPacket());
            decoder.DecodeAudio(sound);
            while (decoder.NextPicture(rgba.data(), decoder.Width() * 4)) {
            }
        }
        EXPECT_EQ(sound.size() % VideoDecoder::SoundChannels, 0u) << "round " << round;
        decoder.Close();
    }
    EXPECT_GT(opened, 0u);
    // What the libraries said of the damage, they said of the clip by its path.
    for (const std::string& line : lines_) {
        EXPECT_EQ(line.rfind((dir / "mutated.mkv").string() + ": ", 0), 0u) << line;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace Talvek::Platform
