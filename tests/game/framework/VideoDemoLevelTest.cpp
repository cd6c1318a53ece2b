// The demo level's screen through the game: its clip plays into the screen material, and with
// the clip paused the screen in the drawn frame shows the picture due at the sound's position
// (the clip's clock). The frame is saved as build/artifacts/VideoFrame.png.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/VideoClip.h"
#include "engine/audio/VideoClipSystem.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/TransformSystem.h"
#include "platform/audio/AudioDevice.h"
#include "tests/game/framework/LevelFixture.h"
#include "tools/bakers/VideoBaker.h"

namespace Quillmoor {
namespace {

using Talvek::VideoClip;
using Talvek::VideoClipHandle;

class VideoDemoLevelTest : public Test::LevelFixture {
protected:
    static constexpr double FPS = 25.0;   // the welcome clip's rate

    static VideoClipHandle screen() {
        VideoClipHandle handle = entity("WelcomeScreen").Get<VideoClipHandle>();
        return handle;
    }
    // Whether the screen material shows the clip's texture.
    static bool bound(const VideoClipHandle& handle) {
        if (!handle.Material().Loaded() || handle.VideoTexture() == nullptr) {
            return false;
        }
        Talvek::Material* material = handle.Material().Get();
        return material->PassCount() > 0 && !material->PassByIndex(0).Samplers().empty() &&
               material->PassByIndex(0).SamplerByIndex(0).Source() == handle.VideoTexture();
    }
    // The picture number due at the clip's sound position.
    static uint64_t due(const VideoClip& clip) {
        const uint64_t played = Talvek::Platform::AudioDevice::ChannelGetPosition(clip.Stream());
        return static_cast<uint64_t>(static_cast<double>(played) / VideoClip::BytesPerSecond * FPS + 1e-9);
    }
};

TEST_F(VideoDemoLevelTest, TheScreenShowsThePictureOfTheClipsClock) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);   // she stays at her start, and so does the camera she carries
    atSeam(overlookTheDemoRoom);
    VideoClip* clip = nullptr;
    ASSERT_TRUE(frameUntil([&] {
        const VideoClipHandle handle = screen();
        clip = handle.Exists() ? handle.Clip() : nullptr;
        return clip != nullptr && clip->HasSound() && clip->PicturesDecoded() >= 10 && bound(handle);
    }, std::chrono::seconds(20)));
    EXPECT_EQ(clip->Width(), 320u);
    EXPECT_EQ(clip->Height(), 180u);

    pastTheOpeningFade();
    // Paused, the clock stands still: the pictures catch up with it and stay.
    atSeam([&] { clip->Pause(); });
    uint64_t picture = 0;
    ASSERT_TRUE(frameUntil([&] {
        picture = clip->PicturesDecoded();
        return picture > 0 && picture == due(*clip);
    }));
    frame();   // the handshake uploads that picture, the frame draws it
    frame();

    Talvek::Vector4 clip4;
    atSeam([&] {
        EXPECT_EQ(clip->PicturesDecoded(), picture);
        Talvek::TransformHandle transform = entity("WelcomeScreen").Get<Talvek::TransformHandle>();
        const Talvek::Vector3 centre = transform.WorldPosition();
        const Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        clip4 = Talvek::Vector4(centre.x, centre.y, centre.z, 1);
        (camera->Projection() * camera->View()).Transform(clip4);
    });
    const int x = int((clip4.x / clip4.w + 1) * 0.5f * WIDTH);
    const int y = int((1 - clip4.y / clip4.w) * 0.5f * HEIGHT);
    ASSERT_TRUE(x >= 2 && x < WIDTH - 2 && y >= 2 && y < HEIGHT - 2) << x << ", " << y;

    const std::vector<uint8_t> pixels = savedFrame("VideoFrame.png");
    ASSERT_EQ(pixels.size(), std::size_t(WIDTH) * HEIGHT * 4);

    // The block in the middle of the screen tells the picture's number; around the centre
    // the screen shows it alike.
    const int expected = int((picture - 1) % Talvek::Bake::VIDEO_BLOCK_CYCLE);
    for (int dy = -2; dy <= 2; dy += 2) {
        for (int dx = -2; dx <= 2; dx += 2) {
            const uint8_t* p = &pixels[(std::size_t(y + dy) * WIDTH + (x + dx)) * 4];
            EXPECT_EQ(Talvek::Bake::VideoBlockNumber(p[0], p[1], p[2]), expected)
                << "at " << x + dx << ", " << y + dy << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        }
    }
}

}  // namespace
}  // namespace Quillmoor
