#include "engine/audio/VideoClip.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/data/DataLocation.h"
#include "platform/audio/AudioDevice.h"
#include "tests/support/Mutator.h"
#include "tests/support/VideoMedia.h"

namespace Talvek::Test {
namespace {

using Platform::AudioDevice;

constexpr uint32_t rate = 44100;
constexpr uint32_t step = rate / 50;   // frames rendered per update: 1/50 s

// A loopback device (the clip's clock advances only as the test renders) and a data folder:
//   "Videos/Tone.mkv"    64×48, 25 fps, 2 s, with a tone
//   "Videos/Silent.mkv"  64×48, 25 fps, 12 pictures, no sound
//   "Videos/Resize.mkv"  64×48 for 6 pictures, then 96×72 for 6, no sound
class VideoClipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/talvek-video-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        write("Videos/Tone.mkv", MakeVideo(64, 48, 25, 50, true));
        write("Videos/Silent.mkv", MakeVideo(64, 48, 25, 12, false));
        write("Videos/Resize.mkv", MakeVideo(64, 48, 25, 12, false, 6, 96));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    void SetUp() override {
        DataLocation::Deinit();
        ASSERT_TRUE(DataLocation::Init());
        ASSERT_TRUE(DataLocation::AddLocation(folder_));
        ASSERT_TRUE(AudioDevice::InitLoopback(rate, 0, 16));
    }
    void TearDown() override {
        EXPECT_TRUE(AudioDevice::Free());
        DataLocation::Deinit();
    }

    static void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_FALSE(bytes.empty()) << name;
        std::filesystem::path path = std::filesystem::path(folder_) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<uint8_t> read(const std::string& name) {
        std::ifstream in(std::filesystem::path(folder_) / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // One update, then `frames` rendered on the loopback device.
    static void Step(VideoClip& clip, uint32_t frames = step) {
        clip.Update(0.02f);
        std::vector<float> out(size_t{frames} * 2);
        ASSERT_TRUE(AudioDevice::RenderLoopback(out.data(), frames));
    }

    static bool Shows(const VideoClip& clip, uint32_t index) {
        return PixelNear(clip.Pixels().data(), clip.Width(), clip.Width() / 2, clip.Height() * 3 / 4,
                         FrameColour(index));
    }

    static inline std::string folder_;
};

TEST_F(VideoClipTest, SoundPositionPacesThePictures) {
    VideoClip clip;
    ASSERT_TRUE(clip.Load("Videos/Tone.mkv"));
    EXPECT_TRUE(clip.HasSound());
    EXPECT_EQ(clip.Width(), 64u);
    EXPECT_EQ(clip.Height(), 48u);
    clip.Play();
    for (int i = 0; i < 50; ++i) Step(clip);   // one second: 352,800 bytes played
    clip.Update(0.0f);
    EXPECT_EQ(clip.PicturesDecoded(), 25u);
    EXPECT_TRUE(Shows(clip, 24));

    // Paused, the clock stands still and so does the picture.
    clip.Pause();
    std::vector<uint8_t> before = clip.Pixels();
    for (int i = 0; i < 10; ++i) Step(clip);
    EXPECT_EQ(clip.PicturesDecoded(), 25u);
    EXPECT_EQ(clip.Pixels(), before);

    // Played out: every picture appears, the last one stays.
    clip.Play();
    for (int i = 0; i < 70; ++i) Step(clip);
    EXPECT_EQ(clip.PicturesDecoded(), 50u);
    EXPECT_TRUE(Shows(clip, 49));
    clip.Unload();
    EXPECT_TRUE(clip.Pixels().empty());
}

TEST_F(VideoClipTest, SilentClipReadsOnePacketPerUpdateAndDrainsAtTheEnd) {
    VideoClip clip;
    ASSERT_TRUE(clip.Load("Videos/Silent.mkv"));
    EXPECT_FALSE(clip.HasSound());
    clip.Play();
    for (int i = 0; i < 4; ++i) clip.Update(0.02f);
    EXPECT_LE(clip.PicturesDecoded(), 4u);
    for (int i = 0; i < 30; ++i) clip.Update(0.02f);
    EXPECT_EQ(clip.PicturesDecoded(), 12u);
    EXPECT_TRUE(Shows(clip, 11));
}

TEST_F(VideoClipTest, PicturesOfAnotherSizeStayInTheBufferOfTheFirst) {
    VideoClip clip;
    ASSERT_TRUE(clip.Load("Videos/Resize.mkv"));
    clip.Play();
    for (int i = 0; i < 30; ++i) clip.Update(0.02f);
    EXPECT_EQ(clip.Width(), 64u);
    EXPECT_EQ(clip.Pixels().size(), 64u * 48u * 4u);
    // The decoder may drop the one picture where the size changes; the larger ones all come.
    EXPECT_GE(clip.PicturesDecoded(), 11u);
    EXPECT_TRUE(Shows(clip, 11));
}

TEST_F(VideoClipTest, RefusesWhatIsNotAPlayableVideoNamingTheFile) {
    std::vector<uint8_t> good = read("Videos/Silent.mkv");
    std::filesystem::create_directories(std::filesystem::path(folder_) / "Videos/Folder.mkv");
    write("Videos/Garbage.mkv", std::vector<uint8_t>(4000, 0x5B));
    write("Videos/Cut.mkv", std::vector<uint8_t>(good.begin(), good.begin() + 40));
    std::string other = folder_ + "/Videos/Silent.mkv";
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + other + "\n#EXT-X-ENDLIST\n";
    write("Videos/List.m3u8", std::vector<uint8_t>(playlist.begin(), playlist.end()));
    std::string concat = "ffconcat version 1.0\nfile Silent.mkv\n";
    write("Videos/Joined.mkv", std::vector<uint8_t>(concat.begin(), concat.end()));
    write("Videos/SoundOnly.mkv", Platform::AudioEncoder::Encode("matroska", "libvorbis",
                                                                 Sine(4410, 2, 440.0, rate, 0.5f), 2, rate));

    for (const char* name : {"Videos/Missing.mkv", "Videos/Folder.mkv", "Videos/Garbage.mkv", "Videos/Cut.mkv",
                             "Videos/List.m3u8", "Videos/Joined.mkv", "Videos/SoundOnly.mkv"}) {
        SCOPED_TRACE(name);
        VideoClip clip;
        testing::internal::CaptureStderr();
        bool loaded = clip.Load(name);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded);
        EXPECT_NE(log.find(name), std::string::npos) << log;
        clip.Update(0.02f);   // an unloaded clip does nothing
        EXPECT_EQ(clip.PicturesDecoded(), 0u);
        EXPECT_EQ(clip.Width(), 0u);
    }
}

TEST_F(VideoClipTest, DamagedClipsNeverBreakDecoding) {
    std::vector<uint8_t> good = read("Videos/Tone.mkv");
    std::string seed(good.begin(), good.end());
    Mutator mutator(29);
    for (int run = 0; run < 40; ++run) {
        std::string bytes = mutator.Mutate(seed);
        write("Videos/Damaged.mkv", std::vector<uint8_t>(bytes.begin(), bytes.end()));
        VideoClip clip;
        testing::internal::CaptureStderr();
        if (clip.Load("Videos/Damaged.mkv")) {
            clip.Play();
            for (int i = 0; i < 20; ++i) Step(clip, rate / 5);
            EXPECT_LE(clip.Pixels().size(), size_t{clip.Width()} * clip.Height() * 4);
        }
        (void)testing::internal::GetCapturedStderr();
    }
}

}  // namespace
}  // namespace Talvek::Test
