// The flat UI cursor in a world built in code, on 1/60 s frames: its fades (a fresh one from
// wherever the opacity stands, counted in real time even with game time stopped), a repeated
// request that changes nothing, and the mouse it follows while hidden.
#include <gtest/gtest.h>

#include "game/ui/UICursorSystem.h"
#include "tests/game/player/InjectedMouse.h"
#include "tests/game/ui/UIFixture.h"

namespace Quillmoor::Testing {
namespace {

class UICursorSystemTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        cursor_ = picture("Cursor", {0.3f, 0.3f, 0.05f}, {0.02f, 0.03f}, {Record(UICursorSystem::Id)}, {1, 1, 1}, 0.0f);
    }
    UICursorHandle cursor() const { return handleOf<UICursorHandle>(cursor_); }
    float opacity() const { return handleOf<Talvek::SpriteHandle>(cursor_).Opacity(); }
    // Frames of real time with game time stopped: the update's dt is 0, the frame time is not.
    void paused(int frames) {
        for (int i = 0; i < frames; ++i) {
            frame(0.0f);
        }
    }

    TestInput::InjectedMouse mouse_;
    Talvek::EntityHandle cursor_;
};

TEST_F(UICursorSystemTest, EachChangeFadesOverAQuarterSecondFromTheOpacityReached) {
    paused(1);
    EXPECT_FLOAT_EQ(opacity(), 1.0f) << "a new cursor fades from 1 to 1: it stays visible";
    cursor().Visible(false);
    paused(15);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);

    cursor().Visible(true);
    paused(6);   // 0.1 s of the fade in, with the game paused
    EXPECT_NEAR(opacity(), 0.4f, 1e-4f);
    cursor().Visible(false);   // half-way: out from 0.4, over a full 0.25 s
    paused(6);
    EXPECT_NEAR(opacity(), 0.4f * (1.0f - 0.4f), 1e-4f);
    paused(8);
    EXPECT_NEAR(opacity(), 0.4f * (1.0f - 14.0f / 15.0f), 1e-4f) << "still fading after 0.233 s";
    paused(1);
    EXPECT_NEAR(opacity(), 0.0f, 1e-5f);
}

TEST_F(UICursorSystemTest, ShowingAVisibleCursorChangesNothingAndItFollowsTheMouseWhileHidden) {
    paused(20);
    const float timer = cursor().FadeTimer();
    cursor().Visible(true);
    EXPECT_FLOAT_EQ(cursor().FadeTimer(), timer) << "no fresh fade";

    cursor().Visible(false);
    mouse_.Frame(0, false, {-0.5f, 0.75f});
    paused(20);
    EXPECT_FLOAT_EQ(opacity(), 0.0f);
    const Talvek::Vector3 at = handleOf<Talvek::UIResizeHandle>(cursor_).Position();
    EXPECT_FLOAT_EQ(at.x, -0.5f);
    EXPECT_FLOAT_EQ(at.y, 0.75f);
    EXPECT_FLOAT_EQ(at.z, 0.05f) << "the depth stays";
}

}  // namespace
}  // namespace Quillmoor::Testing
