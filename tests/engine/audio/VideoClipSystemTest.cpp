#include "engine/audio/VideoClipSystem.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/VideoClip.h"
#include "engine/graphics/device/Texture.h"
#include "platform/audio/AudioDevice.h"
#include "tests/engine/graphics/render/RenderFixture.h"
#include "tests/support/VideoMedia.h"

namespace Talvek {
namespace {

using Platform::AudioDevice;
using Test::ComponentRecord;

constexpr uint32_t RATE = 44100;

// The default shader over a white texture: sampler 0 of pass 0 is where the video goes.
const char* const SCREEN_MATERIAL = R"(Material:
  Passes:
    - Shader: Shaders/Default.sdr.bin
      Samplers:
        - Texture: Textures/White.dds
)";
const char* const NO_SAMPLER_MATERIAL = R"(Material:
  Passes:
    - Shader: Shaders/Default.sdr.bin
)";

// Video clip components over the render world, on a loopback device: the clock advances only
// as the test renders, 1/50 s per frame.
class VideoClipSystemTest : public Test::RenderWorldFixture {
protected:
    void SetUp() override {
        RenderWorldFixture::SetUp();
        ASSERT_TRUE(AudioDevice::InitLoopback(RATE, 0, 16));
        write("Scratch/Tone.mkv", Talvek::Test::MakeVideo(64, 48, 25, 50, true));
        // Baked, not loaded: the component's own request is the first load and runs on the pool.
        BakeMaterialFile("Screen.mat.bin", SCREEN_MATERIAL);
        BakeMaterialFile("Bare.mat.bin", NO_SAMPLER_MATERIAL);
    }
    void TearDown() override {
        RenderWorldFixture::TearDown();
        EXPECT_TRUE(AudioDevice::Free());
    }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_FALSE(bytes.empty()) << name;
        std::ofstream(scratch_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    VideoClipHandle screen(const char* video, const char* material) {
        ComponentRecord record(VideoClipSystem::Id);
        record.Set("VideoLocation", FixedString(video)).Set("MaterialLocation", FixedString(material));
        EntityHandle entity = Make("Screen", {record});
        VideoClipHandle handle = entity.Get<VideoClipHandle>();
        EXPECT_TRUE(handle.Exists());
        return handle;
    }
    // Runs the pool's finish stages until the component's material has loaded.
    void awaitMaterial(const VideoClipHandle& handle) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!handle.Material().Loaded() && std::chrono::steady_clock::now() < end) {
            pool_.FinishTasks(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(handle.Material().Loaded());
    }
    // One frame: the update, the handshake's deferred calls, then 1/50 s rendered.
    void step() {
        Frame(0.02f);
        std::vector<float> out(size_t{RATE / 50} * 2);
        ASSERT_TRUE(AudioDevice::RenderLoopback(out.data(), RATE / 50));
    }
    std::vector<uint8_t> readTexture(const VideoClipHandle& handle) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(graphics_.Device_()->ReadLevel(handle.VideoTexture()->Texture_(), 0, rgba));
        return rgba;
    }
    static Material::Sampler& firstSampler(const VideoClipHandle& handle) {
        return handle.Material().Get()->PassByIndex(0).SamplerByIndex(0);
    }
};

TEST_F(VideoClipSystemTest, ThePictureAtTheClockReachesTheTextureOnceTheMaterialHasLoaded) {
    VideoClipHandle handle = screen("Scratch/Tone.mkv", "Scratch/Screen.mat.bin");
    VideoClip* clip = handle.Clip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->State(), VideoClipBase::PlaybackState::Playing);
    ASSERT_NE(handle.VideoTexture(), nullptr);
    EXPECT_EQ(handle.VideoTexture()->Size().x, 64.0f);
    EXPECT_EQ(handle.VideoTexture()->Size().y, 48.0f);
    ASSERT_NE(handle.PixelBuffer(), nullptr);

    // The material is still loading: the clip decodes, nothing is uploaded.
    step();
    ASSERT_FALSE(handle.Material().Loaded());
    EXPECT_EQ(readTexture(handle), std::vector<uint8_t>(64 * 48 * 4, 0));

    awaitMaterial(handle);
    EXPECT_NE(firstSampler(handle).Source(), handle.VideoTexture());   // no upload before the next update
    for (int i = 0; i < 50; ++i) {
        step();
    }
    EXPECT_EQ(firstSampler(handle).Source(), handle.VideoTexture());
    ASSERT_GE(clip->PicturesDecoded(), 24u);
    const std::vector<uint8_t> shown = readTexture(handle);
    EXPECT_EQ(shown, clip->Pixels());
    EXPECT_TRUE(Talvek::Test::PixelNear(shown.data(), 64, 32, 36, Talvek::Test::FrameColour(uint32_t(clip->PicturesDecoded() - 1))));
    EXPECT_EQ(std::vector<uint8_t>(handle.PixelBuffer(), handle.PixelBuffer() + shown.size()), shown);

    // Deinit takes the texture off the material and releases everything awake made.
    Material* material = handle.Material().Get();
    handle.System()->DeinitComponent(handle.Component());
    EXPECT_EQ(material->PassByIndex(0).SamplerByIndex(0).Source(), nullptr);
    EXPECT_EQ(handle.Clip(), nullptr);
    EXPECT_EQ(handle.VideoTexture(), nullptr);
    EXPECT_EQ(handle.PixelBuffer(), nullptr);
    step();   // nothing left to update or upload
}

TEST_F(VideoClipSystemTest, AClipThatDoesNotLoadKeepsOnlyItsClip) {
    VideoClipHandle handle = screen("Scratch/Missing.mkv", "Scratch/Screen.mat.bin");
    ASSERT_NE(handle.Clip(), nullptr);
    EXPECT_EQ(handle.Clip()->Width(), 0u);
    EXPECT_EQ(handle.VideoTexture(), nullptr);
    EXPECT_EQ(handle.PixelBuffer(), nullptr);
    EXPECT_FALSE(handle.Material().Valid());
    step();
    handle.System()->DeinitComponent(handle.Component());
    EXPECT_EQ(handle.Clip(), nullptr);
}

TEST_F(VideoClipSystemTest, AMaterialWithoutASamplerStillGetsThePictureButNoBinding) {
    VideoClipHandle handle = screen("Scratch/Tone.mkv", "Scratch/Bare.mat.bin");
    awaitMaterial(handle);
    for (int i = 0; i < 10; ++i) {
        step();
    }
    EXPECT_TRUE(handle.Material().Get()->PassByIndex(0).Samplers().empty());
    EXPECT_EQ(readTexture(handle), handle.Clip()->Pixels());
}

TEST(VideoClipSystemCopyTest, RowsLandPitchApartAndThePaddingIsKept) {
    constexpr unsigned width = 3, height = 2;
    std::vector<unsigned char> picture(width * height * 4);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<unsigned char>(i + 1);
    }
    for (unsigned pitch : {width * 4, width * 4 + 4, 64u}) {
        std::vector<unsigned char> texture(size_t{pitch} * height, 0xEE);
        VideoClipSystem::CopyPicture(texture.data(), pitch, picture.data(), width, height);
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < pitch; ++x) {
                const unsigned char expected = x < width * 4 ? picture[y * width * 4 + x] : 0xEE;
                ASSERT_EQ(texture[size_t{y} * pitch + x], expected) << "pitch " << pitch << " row " << y << " byte " << x;
            }
        }
    }
}

}  // namespace
}  // namespace Talvek
