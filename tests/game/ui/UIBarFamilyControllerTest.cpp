#include <gtest/gtest.h>

#include "game/ui/UIBarFamilyControllerSystem.h"
#include "tests/game/ui/UIFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector2;
using Talvek::Vector3;

constexpr float FULL = 0.5f;                     // the authored width of both bars
const Vector3 RED{0.8f, 0.1f, 0.1f};

class UIBarFamilyControllerTest : public Testing::UIFixture {
protected:
    // The bar's seven pictures, laid out for 4:3, clear until the bar fades them in.
    UIBarFamilyControllerHandle makeBar(bool initiallyVisible = true) {
        picture("UIBarBG", {-0.9f, 0.8f, 0.6f}, {0.7f, 0.2f}, {}, {0, 0, 0}, 0);
        picture("UIAvatar", {-0.85f, 0.8f, 0.5f}, {0.1f, 0.1f}, {}, {1, 1, 1}, 0);
        picture("UIHPBar", {-0.7f, 0.85f, 0.3f}, {FULL, 0.05f}, {}, RED, 0);
        picture("UIHPBG", {-0.7f, 0.85f, 0.4f}, {FULL, 0.05f}, {}, {0, 0, 0}, 0);
        picture("UIMPBar", {-0.7f, 0.75f, 0.3f}, {FULL, 0.05f}, {}, {0, 0, 1}, 0);
        picture("UIMPBarLength", {-0.7f, 0.75f, 0.35f}, {FULL, 0.05f}, {}, {0.5f, 0.5f, 1}, 0);
        picture("UIMPBG", {-0.7f, 0.75f, 0.4f}, {FULL, 0.05f}, {}, {0, 0, 0}, 0);
        make("UIBarFamilyEntity", {Testing::Record(UIBarFamilyControllerSystem::Id).Set("InitiallyVisible", uint32_t(initiallyVisible))});
        return of<UIBarFamilyControllerHandle>("UIBarFamilyEntity");
    }
    float width(const char* name) { return resizeOf(name).Size().x; }
    float crop(const char* name) { return spriteOf(name).GetFrame(0).uv[1].x; }
};

// Health is clamped, each change runs 0.375 s from what is shown, and a value already aimed
// at leaves a running change alone.
TEST_F(UIBarFamilyControllerTest, HealthChangesAnimateFromWhatIsShown) {
    UIBarFamilyControllerHandle bar = makeBar();
    struct Case {
        const char* what;
        float first, second;   // the second is set after 0.1875 s (none when negative)
        float midway, end;     // widths as fractions of full: 0.1875 s after the last set, then at rest
    };
    const Case cases[] = {
        {"above full shows full", 1.5f, -2, 1.0f, 1.0f},
        {"below empty shows empty", -1.0f, -2, 0.5f, 0.0f},
        {"a change mid-way continues from the bar", 0.0f, 0.5f, 0.5f, 0.5f},
        {"the same target leaves the change running", 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar.SetHealth(1.0f);
        run(0.5f);
        bar.SetHealth(c.first);
        if (c.second > -2) {
            run(0.1875f);
            EXPECT_NEAR(width("UIHPBar"), FULL * 0.5f, 0.02f);
            bar.SetHealth(c.second);
        }
        run(0.1875f);
        EXPECT_NEAR(width("UIHPBar"), FULL * c.midway, 0.02f);
        EXPECT_NEAR(crop("UIHPBar"), c.midway, 0.04f);
        run(0.3f);
        EXPECT_FLOAT_EQ(width("UIHPBar"), FULL * c.end);
        EXPECT_FLOAT_EQ(crop("UIHPBar"), c.end);
    }
}

TEST_F(UIBarFamilyControllerTest, AChangeFlashesWhiteHalfWayAndEndsInTheAuthoredColour) {
    UIBarFamilyControllerHandle bar = makeBar();
    run(0.5f);
    bar.SetHealth(0.2f);
    run(0.1f);
    const float early = spriteOf("UIHPBar").Diffuse().y;
    run(0.0875f);
    const Vector3 peak = spriteOf("UIHPBar").Diffuse();
    EXPECT_GT(peak.y, early);
    EXPECT_GT(peak.y, 0.9f);   // almost white
    run(0.3f);
    EXPECT_VEC3(spriteOf("UIHPBar").Diffuse(), RED);
}

// While a gesture is drawn the bar holds the mana that would remain and the length segment
// the mana there is; letting go either pays the cost or grows the bar back.
TEST_F(UIBarFamilyControllerTest, APreviewShowsTheCostUntilTheGestureEnds) {
    for (const bool cast : {true, false}) {
        SCOPED_TRACE(cast ? "cast" : "abandoned");
        resetWorld();
        world_->Factory(&factory_);
        UIBarFamilyControllerHandle bar = makeBar();
        bar.SetMana(0.8f);
        run(0.5f);
        for (int n = 0; n < 30; ++n) {
            frame(DT);
            bar.PreviewManaCost(0.8f, 0.3f);
            EXPECT_NEAR(width("UIMPBar"), FULL * 0.5f, 1e-4f);
            EXPECT_NEAR(width("UIMPBarLength"), FULL * 0.8f, 1e-4f);
        }
        bar.SetMana(cast ? 0.5f : 0.8f);
        run(0.1875f);
        if (cast) {
            EXPECT_NEAR(width("UIMPBar"), FULL * 0.5f, 1e-3f);
            EXPECT_LT(width("UIMPBarLength"), FULL * 0.8f);
        } else {
            EXPECT_GT(width("UIMPBar"), FULL * 0.55f);
            EXPECT_LT(width("UIMPBar"), FULL * 0.75f);
        }
        run(0.3f);
        const float end = cast ? 0.5f : 0.8f;
        EXPECT_NEAR(width("UIMPBar"), FULL * end, 1e-5f);
        EXPECT_NEAR(width("UIMPBarLength"), FULL * end, 1e-5f);
    }
}

TEST_F(UIBarFamilyControllerTest, LengthFactorsStretchBarsAndBackgrounds) {
    UIBarFamilyControllerHandle bar = makeBar();
    bar.SetHealth(0.5f);
    run(0.5f);
    bar.SetHealthScale(1.5f);
    EXPECT_FLOAT_EQ(width("UIHPBar"), FULL * 0.5f * 1.5f);
    EXPECT_FLOAT_EQ(width("UIHPBG"), FULL * 1.5f);
    bar.SetManaScale(2.0f);
    EXPECT_FLOAT_EQ(width("UIMPBar"), FULL * 2.0f);
    EXPECT_FLOAT_EQ(width("UIMPBarLength"), FULL * 2.0f);
    EXPECT_FLOAT_EQ(width("UIMPBG"), FULL * 2.0f);
    bar.SetHealth(1.0f);
    run(0.5f);
    EXPECT_FLOAT_EQ(width("UIHPBar"), FULL * 1.5f);
}

// The first update lays out; a 16:9 window pulls the bars' offsets from the background to
// three quarters, and the backgrounds follow their bars 0.1 behind.
TEST_F(UIBarFamilyControllerTest, BarsKeepTheirOffsetFromTheBackgroundOnWiderWindows) {
    makeBar();
    frame(DT);
    EXPECT_VEC3(resizeOf("UIHPBar").Position(), Vector3(-0.7f, 0.85f, 0.3f));
    EXPECT_VEC3(resizeOf("UIHPBG").Position(), Vector3(-0.7f, 0.85f, 0.4f));
    screen(1280, 720);
    frame(DT);
    EXPECT_VEC3(resizeOf("UIHPBar").Position(), Vector3(-0.9f + 0.2f * 0.75f, 0.85f, 0.3f));
    EXPECT_VEC3(resizeOf("UIMPBar").Position(), Vector3(-0.9f + 0.2f * 0.75f, 0.75f, 0.3f));
    EXPECT_VEC3(resizeOf("UIMPBarLength").Position(), Vector3(-0.9f + 0.2f * 0.75f, 0.75f, 0.35f));
    EXPECT_VEC3(resizeOf("UIMPBG").Position(), Vector3(-0.9f + 0.2f * 0.75f, 0.75f, 0.4f));
    EXPECT_VEC3(resizeOf("UIBarBG").Position(), Vector3(-0.9f, 0.8f, 0.6f));
}

// The fade runs on real time while the game is stopped, the bars do not; hiding half-way
// through the fade-in jumps to full and fades out.
TEST_F(UIBarFamilyControllerTest, TheFadeRunsWhileTheGameIsPausedAndRestartsFromTheNewDirection) {
    UIBarFamilyControllerHandle bar = makeBar();
    Talvek::Game::Instance().TimeMultiplier(0.0f);
    bar.SetHealth(0.0f);
    run(0.1875f);
    EXPECT_NEAR(spriteOf("UIAvatar").Opacity(), 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(width("UIHPBar"), FULL);   // stands still
    bar.Visible(false);
    frame(0);
    EXPECT_NEAR(spriteOf("UIHPBG").Opacity(), 1.0f, 0.05f);
    run(0.375f);
    for (const char* name : {"UIBarBG", "UIAvatar", "UIHPBar", "UIHPBG", "UIMPBar", "UIMPBarLength", "UIMPBG"}) {
        EXPECT_FLOAT_EQ(spriteOf(name).Opacity(), 0.0f) << name;
    }
    bar.Visible(false);   // no change, no fade
    EXPECT_FLOAT_EQ(UIBarFamilyControllerSystem::AnimationTime, 0.375f);
    EXPECT_FLOAT_EQ(static_cast<UIBarFamilyControllerSystem*>(world_->SystemByType(UIBarFamilyControllerSystem::Id))->FadeTimer(), 0.0f);
}

TEST_F(UIBarFamilyControllerTest, ABarThatStartsHiddenKeepsItsDataUntilShown) {
    UIBarFamilyControllerHandle bar = makeBar(false);
    run(0.5f);
    EXPECT_FLOAT_EQ(spriteOf("UIAvatar").Opacity(), 0.0f);
    EXPECT_FALSE(bar.Visible());
    bar.Visible(true);
    run(0.5f);
    EXPECT_FLOAT_EQ(spriteOf("UIAvatar").Opacity(), 1.0f);
}

}  // namespace
}  // namespace Quillmoor
