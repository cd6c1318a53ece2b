// The demo level's gate cut-scene drawn through the game: it locks the pause screen, brings
// the letterbox in, shows its line over the backdrop, and at its end frees the pause screen
// and takes the letterbox away. A frame of it is saved as build/artifacts/CinematicFrame.png.
#include <gtest/gtest.h>

#include "game/framework/SquirrelWrapSystem.h"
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
};

TEST_F(CinematicDemoTest, TheGateSceneLocksPauseShowsItsLineAndFreesPause) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    runFor(1.2f);
    atSeam([] {
        ASSERT_TRUE(pauseAllowed());
        SquirrelWrapHandle script;
        entity("GateCineScript").Get(script);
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
    EXPECT_TRUE(black(at(pixels, 0.0f, -0.97f)));

    EXPECT_TRUE(frameUntil([] { return pauseAllowed(); }, std::chrono::seconds(20)));
    runFor(0.9f);
    pixels = readFrame();
    EXPECT_FALSE(black(at(pixels, 0.5f, -0.97f)));
}

}  // namespace
}  // namespace Quillmoor
