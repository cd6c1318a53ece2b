#include "game/ai/AppearanceActions.h"
#include "tests/game/ai/ActionFixture.h"

namespace Quillmoor::Testing {
namespace {

class AppearanceActionTest : public ActionFixture {};

TEST_F(AppearanceActionTest, AGlowFadesUnlessAShockBlinksWhichReplacesEither) {
    auto owner = combatant("Grunt", {0, 0, 0}, combat("ENEMY"));
    CombatHandle c = of(owner);
    const Keys glow{{"GlowRed", "1"}, {"GlowAlpha", "0.5"}, {"Duration", "2"}};
    EXPECT_EQ(action("A_SetGlow", owner, glow)->Execute(0), StatusSuccess);
    EXPECT_EQ(c.Flash().mode, HitFlash::Fade);
    EXPECT_FLOAT_EQ(c.Flash().timeLeft, 2.0f);
    EXPECT_FLOAT_EQ(c.Flash().flashColor.r, 1.0f);
    EXPECT_FLOAT_EQ(c.Flash().flashColor.a, 0.5f);

    const Keys shock{{"GlowBlue", "1"}, {"Duration", "0.5"}, {"Interval", "0.1"}};
    EXPECT_EQ(action("A_SetShock", owner, shock)->Execute(0), StatusSuccess);
    EXPECT_EQ(c.Flash().mode, HitFlash::Blink);
    EXPECT_FLOAT_EQ(c.Flash().blinkPeriod, 0.1f);
    EXPECT_TRUE(c.Flash().blinkOn);

    EXPECT_EQ(action("A_SetGlow", owner, glow)->Execute(0), StatusSuccess);
    EXPECT_EQ(c.Flash().mode, HitFlash::Blink);
    EXPECT_FLOAT_EQ(c.Flash().flashColor.b, 1.0f);
}

TEST_F(AppearanceActionTest, RotationIsSetAtOnceAndMissingComponentsAreErrors) {
    auto owner = make("Owner", {transformAt({0, 0, 0})});
    EXPECT_EQ(action("A_SetRotation", owner, {{"Pitch", "10"}, {"Yaw", "90"}, {"Roll", "-5"}})->Execute(0), StatusSuccess);
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(owner).Rotation(), Talvek::Vector3(10, 90, -5));
    EXPECT_EQ(action("A_SetGlow", owner)->Execute(0), StatusError);
    EXPECT_EQ(action("A_SetShock", owner)->Execute(0), StatusError);
    EXPECT_EQ(action("A_SetRotation", make("Bare", {}))->Execute(0), StatusError);
}

}  // namespace
}  // namespace Quillmoor::Testing
