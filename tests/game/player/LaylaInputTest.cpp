// The player's casts and slow time in a world built in code: each spell's price, the delayed
// lightning strike, a teleport while running, and the right button's slow time and its drain.
#include <gtest/gtest.h>

#include <vector>

#include "game/gestures/GestureRecognizer.h"
#include "tests/game/player/InjectedMouse.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

class LaylaInputTest : public LaylaFixture {
protected:
    void SetUp() override {
        LaylaFixture::SetUp();
        makePlayer({5, 0, 5});
        frames(2);
    }
    void cast(unsigned kind, const std::vector<Vector2>& stroke = {{0.2f, 0.5f}, {0.8f, 0.5f}}) {
        layla().System()->CastSpell(stroke, *layla().Component(), kind);
    }
};

TEST_F(LaylaInputTest, EachSpellPaysItsPriceAndACastFromIdleShowsIt) {
    struct Case {
        unsigned kind;
        float mana, left;
        int state;
    };
    // No stroke is being drawn, so the ink costs nothing; a short purse still casts.
    const Case cases[] = {{GestureSlash, 100, 95, PlayerState::Cast},
                          {GestureLightning, 100, 80, PlayerState::Cast},
                          {GestureLightning, 15, 0, PlayerState::Cast},
                          {GestureTeleport, 100, 100, PlayerState::Teleport},
                          {3, 100, 100, PlayerState::Idle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        frames(10);
        ASSERT_EQ(state(), PlayerState::Idle);
        layla().Mana(c.mana);
        cast(c.kind);
        EXPECT_FLOAT_EQ(layla().Mana(), c.left);
        frames(1);
        EXPECT_EQ(state(), c.state);
        keys_.Hold(KeyW, true);   // a movement key leaves the cast pose
        frames(2);
        keys_.Hold(KeyW, false);
        frames(3);
    }
    cast(GestureSlash, {});
    EXPECT_FLOAT_EQ(layla().Mana(), 100.0f) << "an empty stroke casts nothing";
}

TEST_F(LaylaInputTest, LightningStrikesATenthOfASecondAfterTheCast) {
    cast(GestureLightning);
    ASSERT_EQ(layla().Record().pendingStrikes.size(), 1u);
    frames(5);
    EXPECT_EQ(layla().Record().pendingStrikes.size(), 1u);
    frames(2);
    EXPECT_TRUE(layla().Record().pendingStrikes.empty());
}

TEST_F(LaylaInputTest, ATeleportWhileRunningMovesAtOnceAndStandsStillOneFrame) {
    keys_.Hold(KeyD, true);
    frames(3);
    ASSERT_EQ(state(), PlayerState::Run);
    cast(GestureTeleport);   // without a camera the ground point stays where it was
    EXPECT_EQ(layla().Record().teleported, 1u);
    frames(1);
    EXPECT_EQ(state(), PlayerState::Run) << "no teleport state while running";
    EXPECT_VEC3(velocity(), Vector3(0, 0, 0));
    EXPECT_EQ(layla().Record().teleported, 0u);
}

TEST_F(LaylaInputTest, TheRightButtonSlowsTimeWithTenManaAndDrainsItInRealSeconds) {
    TestInput::InjectedMouse mouse;
    layla().Mana(9.9f);
    mouse.Frame(2, true, {0.5f, 0.5f});
    frames(1);
    EXPECT_EQ(layla().Record().slowTimeOn, 0);
    mouse.Frame(2, false, {0.5f, 0.5f});
    frames(1);

    layla().Mana(10.0f);
    mouse.Frame(2, true, {0.5f, 0.5f});
    frames(1);
    EXPECT_EQ(layla().Record().slowTimeOn, 1);
    for (int i = 0; i < 60; ++i) {
        mouse.Frame(2, true, {0.5f, 0.5f});
        frames(1);
    }
    EXPECT_NEAR(layla().Mana(), 10.0f - 61 * DT * 0.05f, 1e-3f);
    mouse.Frame(2, false, {0.5f, 0.5f});
    frames(1);
    EXPECT_EQ(layla().Record().slowTimeOn, 0);
}

}  // namespace
}  // namespace Quillmoor::Testing
