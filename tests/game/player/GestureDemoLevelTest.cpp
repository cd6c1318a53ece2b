// The demo level's gesture tutor: the Player starts in the start box, whose script asks the
// tutor to trace the slash.
#include <gtest/gtest.h>

#include "game/gestures/GestureManager.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

class GestureDemoLevelTest : public Test::LevelFixture {
protected:
    void TearDown() override {
        GestureManager::Instance().tutorShape = 0;
        LevelFixture::TearDown();
    }
};

TEST_F(GestureDemoLevelTest, TheStartBoxHasTheTutorTraceTheSlash) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam([] { EXPECT_TRUE(entity("GestureTutor").Exists()); });
    ASSERT_TRUE(frameUntil([] { return GestureManager::Instance().tutorShape == 1; }));
    const GesturePoints& line = GestureManager::Instance().TutorPoints(1);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_FLOAT_EQ(line[0].x, -0.625f);
    EXPECT_FLOAT_EQ(line[0].y, -0.25f);
    EXPECT_FLOAT_EQ(line[1].x, 0.625f);
    EXPECT_FLOAT_EQ(line[1].y, 0.25f);
}

}  // namespace
}  // namespace Quillmoor
