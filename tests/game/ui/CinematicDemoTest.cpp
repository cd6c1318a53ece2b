// The demo level's gate cut-scene drawn through the game: it locks the pause screen, brings
// the letterbox in, shows its line over the backdrop and the keeper's banner, and at its end frees the pause screen
// and takes the letterbox away, the rig turned and its camera as far behind as when the level
// opened. A frame of it is saved as build/artifacts/CinematicFrame.png.
#include <gtest/gtest.h>

#include "engine/graphics/ui/BitmapTextSystem.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "game/presentation/CameraShakeSystem.h"
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"
#include "tests/game/ui/UILevelFixture.h"

namespace Quillmoor {
namespace {

bool black(const Quillmoor::Test::Pixel& p) { return p.r <= 2 && p.g <= 2 && p.b <= 2; }

class CinematicDemoTest : public Test::UILevelFixture {
protected:
    static bool pauseAllowed() {
        return UIPauseMenuFamilyControllerHandle::Find(world()).PauseAllowed();
    }
    // The pivot's turn and the camera's place under it.
    struct View {
        Talvek::Vector3 turn, camera;
    };
    static View view() {
        Talvek::TransformHandle pivot = entity("CameraPivot").Get<Talvek::TransformHandle>();
        Talvek::TransformHandle camera = entity("Camera").Get<Talvek::TransformHandle>();
        return pivot.Exists() && camera.Exists() ? View{pivot.Rotation(), camera.Position()} : View{};
    }
};

TEST_F(CinematicDemoTest, TheGateSceneLocksPauseShowsItsLineAndFreesPause) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    runFor(1.2f);
    View opening;
    atSeam([&] {
        opening = view();
        ASSERT_TRUE(pauseAllowed());
        SquirrelWrapHandle script = entity("GateCineScript").Get<SquirrelWrapHandle>();
        ASSERT_TRUE(script.Exists());
        world()->SystemByType(SquirrelWrapSystem::Id)->TriggerComponent(script.Component());
    });
    runFor(0.9f);
    bool locked = true;
    atSeam([&] { locked = !pauseAllowed(); });
    EXPECT_TRUE(locked);
    std::vector<uint8_t> pixels = readFrame();
    for (const float x : {-0.9f, 0.0f, 0.9f}) {
        EXPECT_TRUE(black(at(pixels, x, -0.97f))) << x;
        EXPECT_TRUE(black(at(pixels, x, 0.97f))) << x;
    }

    runFor(1.5f);   // the line is in
    pixels = readFrame();
    saveFrame(pixels, "CinematicFrame.png");
    int bright = 0;
    for (float x = -0.3f; x <= 0.3f; x += 0.005f) {
        for (float y = -0.66f; y <= -0.58f; y += 0.01f) {
            const Quillmoor::Test::Pixel p = at(pixels, x, y);
            bright += p.r > 150 && p.g > 150 && p.b > 150 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 10) << "the line's glyphs";
    bool banner = false;
    atSeam([&] {
        Talvek::SpriteHandle sprite = entity("UIBossName").Get<Talvek::SpriteHandle>();
        banner = sprite.Exists() && sprite.Opacity() > 0.9f;
    });
    EXPECT_TRUE(banner) << "the keeper's banner";
    EXPECT_TRUE(black(at(pixels, 0.0f, -0.97f)));

    EXPECT_TRUE(frameUntil([] { return pauseAllowed(); }, std::chrono::seconds(20)));
    // A strike in the scene shakes the camera to random places: compared once that has ended.
    EXPECT_TRUE(frameUntil([] {
        const CameraShakeHandle shake = entity("Camera").Get<CameraShakeHandle>();
        return !shake.Exists() || shake.Remaining() <= 0.0f;
    }, std::chrono::seconds(20)));
    View after;
    atSeam([&] { after = view(); });
    EXPECT_FLOAT_EQ(opening.turn.x, -55.0f) << "the levels' shared rig's turn";
    EXPECT_FLOAT_EQ(opening.camera.z, -11.5f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(after.turn[axis], opening.turn[axis], 1e-3f) << "the pivot's turn, axis " << axis;
        EXPECT_NEAR(after.camera[axis], opening.camera[axis], 1e-3f) << "the camera's place, axis " << axis;
    }
    runFor(0.9f);
    pixels = readFrame();
    EXPECT_FALSE(black(at(pixels, 0.5f, -0.97f)));
}


// The intro plays its first line in the letterbox; Space loads the first level at once.
TEST_F(CinematicDemoTest, TheIntroPlaysAndSpaceSkipsToTheFirstLevel) {
    start("Data/Worlds/healthy-intro.wld.bin");
    ASSERT_NE(world(), nullptr);
    focus();
    runFor(1.5f);
    std::string line;
    atSeam([&] {
        Talvek::BitmapTextHandle text = entity("SubtitleLine").Get<Talvek::BitmapTextHandle>();
        ASSERT_TRUE(text.Exists());
        line = text.Text().Str();
    });
    EXPECT_EQ(line, "The ink storm took the road.");
    EXPECT_TRUE(black(at(readFrame(), 0.0f, -0.97f)));
    key(32, true);
    settle();
    key(32, false);
    settle();
    EXPECT_EQ(state().worldPath_, DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    EXPECT_TRUE(entity("GateTrigger").Exists());
}

}  // namespace
}  // namespace Quillmoor
