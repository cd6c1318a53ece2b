// The slider knob: placed by value, grabbed where the cursor holds it, dragged within its
// limits wherever the cursor goes while the button is held.
#include <gtest/gtest.h>

#include "game/ui/UISliderSystem.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

class UISliderTest : public Testing::MenuFixture {
protected:
    UISliderHandle makeKnob(float left, float right) {
        picture("Knob", {left, 0, 0.3f}, {0.03f, 0.05f},
                {Testing::Record(Talvek::ComponentTypeId::UIButton), Testing::Record(InteractiveUIButtonSystem::Id),
                 Testing::Record(UISliderSystem::Id).Set("RightLimit", right)});
        return of<UISliderHandle>("Knob");
    }
    float knobX() { return resizeOf("Knob").Position().x; }
};

TEST_F(UISliderTest, AValuePlacesTheKnobWithinItsSpan) {
    UISliderHandle knob = makeKnob(-0.3f, 0.3f);
    EXPECT_FLOAT_EQ(knob.LeftLimit(), -0.3f);
    const struct {
        float value, x;
    } cases[] = {{0.5f, 0.0f}, {2.0f, 0.3f}, {-1.0f, -0.3f}, {0.25f, -0.15f}};
    for (const auto& c : cases) {
        knob.Value(c.value);
        EXPECT_NEAR(knobX(), c.x, 1e-5f) << c.value;
    }
}

TEST_F(UISliderTest, TheKnobKeepsWhereItWasGrabbedAndStopsAtItsLimits) {
    UISliderHandle knob = makeKnob(-0.3f, 0.3f);
    knob.Value(0.5f);
    cursor_ = {0.02f, 0.0f};
    step();
    leftDown_ = true;
    step();   // grabbed 0.02 right of its centre
    cursor_ = {0.12f, 0.3f};   // off the knob: still dragged
    step();
    EXPECT_NEAR(knobX(), 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(resizeOf("Knob").Position().y, 0.0f);
    cursor_ = {0.9f, 0.0f};
    step();
    EXPECT_FLOAT_EQ(knobX(), 0.3f);
    EXPECT_FLOAT_EQ(knob.Value(), 1.0f);
    cursor_ = {-0.9f, 0.0f};
    step();
    EXPECT_FLOAT_EQ(knob.Value(), 0.0f);
    leftDown_ = false;
    step();
    cursor_ = {0.5f, 0.0f};
    step();
    EXPECT_FLOAT_EQ(knobX(), -0.3f);   // let go: no more dragging
}

TEST_F(UISliderTest, AZeroSpanReadsZero) {
    UISliderHandle knob = makeKnob(0.2f, 0.2f);
    EXPECT_FLOAT_EQ(knob.Value(), 0.0f);
}

}  // namespace
}  // namespace Quillmoor
