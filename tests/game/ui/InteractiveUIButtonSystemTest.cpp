// Menu buttons: the look of each event, the listeners in order, and where a click counts.
#include <gtest/gtest.h>

#include <string>

#include "game/ui/InteractiveUIButtonSystem.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector2;

// Puts one button in the UI plane and writes down the name of each listener as it is called, so
// that a test can compare a frame's events, and their order, with a single string.
class InteractiveUIButtonSystemTest : public Testing::MenuFixture {
protected:
    InteractiveUIButtonHandle makeButton(const std::string& pressed = "Materials/Pressed.mat.bin") {
        button("Button", {0, 0, 0.5f}, 1.0f, pressed);
        InteractiveUIButtonHandle handle = of<InteractiveUIButtonHandle>("Button");
        using L = InteractiveUIButtonHandle::Listener;
        // The listeners hold this fixture's pointer, so the button must not raise events after the
        // fixture is gone.
        handle.AddRollOverListener(L::FromMethod<InteractiveUIButtonSystemTest, &InteractiveUIButtonSystemTest::rollOver_>(this));
        handle.AddTriggerListener(L::FromMethod<InteractiveUIButtonSystemTest, &InteractiveUIButtonSystemTest::trigger_>(this));
        handle.AddReleaseListener(L::FromMethod<InteractiveUIButtonSystemTest, &InteractiveUIButtonSystemTest::release_>(this));
        // A second listener on the same event, to show that they are called in the order they were
        // added.
        handle.AddReleaseListener(L::FromMethod<InteractiveUIButtonSystemTest, &InteractiveUIButtonSystemTest::second_>(this));
        handle.AddRollOutListener(L::FromMethod<InteractiveUIButtonSystemTest, &InteractiveUIButtonSystemTest::rollOut_>(this));
        return handle;
    }
    // One frame with the cursor there and the left button as given: the listeners it called.
    std::string frameAt(const Vector2& at, bool down) {
        cursor_ = at;
        leftDown_ = down;
        // Emptied before the step, so the string returned holds this frame's calls only.
        events_.clear();
        step();
        return events_;
    }

    void record_(const char* name, Talvek::DelegateParameter& p) {
        // The cast relies on these listeners being attached to button events alone, whose
        // parameter carries the component.
        component_ = static_cast<Talvek::UIButtonParameter&>(p).component;
        events_ += events_.empty() ? name : std::string(" ") + name;
    }
    void rollOver_(Talvek::DelegateParameter& p) { record_("RollOver", p); }
    void trigger_(Talvek::DelegateParameter& p) { record_("Trigger", p); }
    void release_(Talvek::DelegateParameter& p) { record_("Release", p); }
    void second_(Talvek::DelegateParameter& p) { record_("Second", p); }
    void rollOut_(Talvek::DelegateParameter& p) { record_("RollOut", p); }

    std::string events_;
    // Starts at a value that stands out if no listener has run.
    unsigned component_ = 999;
};

// The button lies at the origin and is far smaller than 0.8, so the first point is on it and the
// second well off it.
const Vector2 IN{0, 0}, OUT{0.8f, 0.8f};

TEST_F(InteractiveUIButtonSystemTest, EachEventSetsItsLookAndCallsItsListenersInOrder) {
    InteractiveUIButtonHandle handle = makeButton();
    struct Step {
        Vector2 at;
        bool down;
        const char* events;
        unsigned look;
    };
    // The rows are one continuous story, each starting from the state the last one left. The
    // fourth shows that holding the button down does not trigger again; looks are 0 for out, 1 for
    // over and 2 for pressed.
    const Step steps[] = {
        {OUT, false, "", 0},
        {IN, false, "RollOver", 1},
        {IN, true, "Trigger", 2},
        {IN, true, "", 2},
        {IN, false, "Release Second", 1},
        {OUT, false, "RollOut", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.events);
        EXPECT_EQ(frameAt(s.at, s.down), s.events);
        EXPECT_EQ(look("Button"), s.look);
    }
    EXPECT_EQ(component_, *handle.Component());
}

TEST_F(InteractiveUIButtonSystemTest, AShortPressedPathKeepsTheHighlightedLook) {
    makeButton("x");
    frameAt(IN, false);
    // The trigger still fires; only the change of look is left out.
    EXPECT_EQ(frameAt(IN, true), "Trigger");
    EXPECT_EQ(look("Button"), 1u);
}

TEST_F(InteractiveUIButtonSystemTest, OnlyAReleaseOverTheButtonCounts) {
    makeButton();
    // Pressed on it, dragged off, let go: no release; the roll-out waits for the button up.
    frameAt(IN, false);
    frameAt(IN, true);
    EXPECT_EQ(frameAt(OUT, true), "");
    // The frame of letting go raises nothing; RollOut comes in the next one.
    EXPECT_EQ(frameAt(OUT, false), "");
    EXPECT_EQ(frameAt(OUT, false), "RollOut");
    // Pressed elsewhere, let go over it: released.
    frameAt(OUT, true);
    // Both events fall in one frame, the release ahead of the roll-over.
    EXPECT_EQ(frameAt(IN, false), "Release Second RollOver");
}

// Takes the cursor through roll-over, press and release, each of which would call a listener on an
// enabled button.
TEST_F(InteractiveUIButtonSystemTest, ADisabledButtonRaisesNothing) {
    InteractiveUIButtonHandle handle = makeButton();
    handle.Enabled(false);
    EXPECT_FALSE(handle.Enabled());
    EXPECT_EQ(frameAt(IN, false), "");
    EXPECT_EQ(frameAt(IN, true), "");
    EXPECT_EQ(frameAt(IN, false), "");
}

}  // namespace
}  // namespace Quillmoor
