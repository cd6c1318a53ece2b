#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/os/InputManager.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/foundation/os/Mouse.h"
#include "tests/support/TestWindow.h"

namespace Talvek {
namespace {

// A device that counts its updates and carries one value for copies.
struct CountingDevice : InputDevice {
    CountingDevice() : InputDevice(InputManager::KeyboardID) {}
    void Update(float) override { ++updates; }
    int updates = 0;
    int value = 0;
};

FactoryPlant<InputDevice, CountingDevice> countingPlant, otherPlant;

TEST(FactoryTest, PlantsReplaceEachOtherAndOnlyGrowableTablesGrow) {
    InputManager manager;
    EXPECT_EQ(manager.CreateInstance(InputManager::KeyboardID), nullptr);   // no plant yet
    manager.RegisterFactoryPlant(InputManager::KeyboardID, &countingPlant);
    manager.RegisterFactoryPlant(InputManager::KeyboardID, &otherPlant);
    EXPECT_EQ(manager.Plant(InputManager::KeyboardID), &otherPlant);
    manager.RegisterFactoryPlant(7, &countingPlant);   // fixed table: refused
    EXPECT_EQ(manager.Plant(7), nullptr);

    Factory<InputDevice> growable(0, true);
    growable.RegisterFactoryPlant(3, &countingPlant);
    EXPECT_EQ(growable.Plant(3), &countingPlant);
    EXPECT_EQ(growable.Plant(2), nullptr);

    InputDevice* source = growable.CreateInstance(3);
    InputDevice* destination = growable.CreateInstance(3);
    static_cast<CountingDevice*>(source)->value = 42;
    growable.CopyInstance(3, destination, source);
    EXPECT_EQ(static_cast<CountingDevice*>(destination)->value, 42);
    growable.DestroyInstance(source);
    growable.DestroyInstance(destination);
    EXPECT_EQ(source, nullptr);
}

TEST(InputManagerTest, DestroyedDevicesLeaveTheirListAndAreNoLongerUpdated) {
    InputManager manager;
    manager.RegisterFactoryPlant(InputManager::KeyboardID, &countingPlant);
    InputDevice* first = manager.CreateInstance(InputManager::KeyboardID);
    InputDevice* second = manager.CreateInstance(InputManager::KeyboardID);
    InputDevice* third = manager.CreateInstance(InputManager::KeyboardID);
    EXPECT_EQ(third->Index(), 2u);
    auto* kept = static_cast<CountingDevice*>(third);

    manager.DestroyInstance(second);
    EXPECT_EQ(manager.Devices(InputManager::KeyboardID), (std::vector<InputDevice*>{first, third}));
    EXPECT_EQ(third->Index(), 2u);   // indices are not renumbered
    manager.Update(0.016f);
    EXPECT_EQ(kept->updates, 1);
    manager.DestroyInstance(first);
    manager.DestroyInstance(third);
    EXPECT_TRUE(manager.Devices(InputManager::KeyboardID).empty());
}

TEST(InputManagerTest, EngineRegistersKeyboardAndMousePlantsAtLoad) {
    InputManager& manager = InputManager::Instance();
    InputDevice* keyboard = manager.CreateInstance(InputManager::KeyboardID);
    InputDevice* mouse = manager.CreateInstance(InputManager::MouseID);
    ASSERT_NE(dynamic_cast<Keyboard*>(keyboard), nullptr);
    ASSERT_NE(dynamic_cast<Mouse*>(mouse), nullptr);
    EXPECT_EQ(keyboard->Type(), 1u);
    EXPECT_EQ(mouse->Type(), 0u);
    manager.DestroyInstance(mouse);
    manager.DestroyInstance(keyboard);
    // Queries without devices answer "nothing" instead of reading a missing device.
    EXPECT_FALSE(KeyboardBase::IsPressed('A'));
    EXPECT_EQ(MouseBase::OnMouseWheel(), 0);
}

// The engine's keyboard and mouse on an open, focused window, as the game has them.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputManager& manager = InputManager::Instance();
        keyboard_ = manager.CreateInstance(InputManager::KeyboardID);
        mouse_ = manager.CreateInstance(InputManager::MouseID);
        static_cast<Mouse*>(mouse_)->WinHand(window_.handle());
        window_.windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        window_.pump();
    }
    void TearDown() override {
        InputManager::Instance().DestroyInstance(mouse_);
        InputManager::Instance().DestroyInstance(keyboard_);
    }
    // One frame: the pending events, then the devices' update.
    void frame() {
        window_.pump();
        InputManager::Instance().Update(0.016f);
    }
    struct KeyState {
        bool triggered, pressed, released;
    };
    KeyState key(unsigned virtualKey) {
        return {KeyboardBase::IsTriggered(virtualKey), KeyboardBase::IsPressed(virtualKey),
                KeyboardBase::IsReleased(virtualKey)};
    }

    ::Talvek::Test::TestWindow window_;
    InputDevice* keyboard_ = nullptr;
    InputDevice* mouse_ = nullptr;
};

void expectState(const char* when, bool triggered, bool pressed, bool released, bool t, bool p, bool r) {
    EXPECT_EQ(t, triggered) << when;
    EXPECT_EQ(p, pressed) << when;
    EXPECT_EQ(r, released) << when;
}

TEST_F(InputTest, HeldKeyIsTriggeredOncePressedWhileHeldReleasedOnce) {
    window_.key(SDL_SCANCODE_A, true);
    struct Step {
        const char* when;
        bool release;   // let go of the key before this frame
        bool triggered, pressed, released;
    };
    const Step steps[] = {
        {"frame 1", false, true, false, false},
        {"frame 2", false, false, true, false},
        {"frame 3", false, false, true, false},
        {"after release", true, false, false, true},
        {"next frame", false, false, false, false},
    };
    for (const Step& step : steps) {
        if (step.release) {
            window_.key(SDL_SCANCODE_A, false);
        }
        frame();
        KeyState state = key('A');
        expectState(step.when, step.triggered, step.pressed, step.released, state.triggered,
                    state.pressed, state.released);
    }

    // Down and up between two updates is never seen.
    window_.key(SDL_SCANCODE_B, true);
    window_.key(SDL_SCANCODE_B, false);
    frame();
    KeyState quick = key('B');
    expectState("quick tap", false, false, false, quick.triggered, quick.pressed, quick.released);
}

TEST_F(InputTest, SidedModifiersAlsoHoldTheGenericKey) {
    window_.key(SDL_SCANCODE_LSHIFT, true);
    window_.key(SDL_SCANCODE_RCTRL, true);
    frame();
    frame();
    EXPECT_TRUE(KeyboardBase::IsPressed(0xA0));
    EXPECT_TRUE(KeyboardBase::IsPressed(0x10));
    EXPECT_TRUE(KeyboardBase::IsPressed(0xA3));
    EXPECT_TRUE(KeyboardBase::IsPressed(0x11));
    EXPECT_FALSE(KeyboardBase::IsPressed(0xA1));

    // Shift stays down while either side is.
    window_.key(SDL_SCANCODE_RSHIFT, true);
    window_.key(SDL_SCANCODE_LSHIFT, false);
    frame();
    EXPECT_TRUE(KeyboardBase::IsPressed(0x10));
    window_.key(SDL_SCANCODE_RSHIFT, false);
    frame();
    EXPECT_TRUE(KeyboardBase::IsReleased(0x10));
}

TEST_F(InputTest, KeysCountOnlyWhileTheWindowHasTheFocus) {
    window_.key(SDL_SCANCODE_W, true);
    frame();
    window_.windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_TRUE(KeyboardBase::IsReleased('W'));   // losing the focus lets go of held keys

    window_.key(SDL_SCANCODE_S, true);   // typed into another program
    frame();
    EXPECT_FALSE(KeyboardBase::IsTriggered('S'));
}

TEST_F(InputTest, MouseButtonsUseWin32Numbers) {
    window_.button(SDL_BUTTON_RIGHT, true);
    window_.button(SDL_BUTTON_MIDDLE, true);
    frame();
    EXPECT_TRUE(MouseBase::IsTriggered(2));
    EXPECT_TRUE(MouseBase::IsTriggered(4));
    EXPECT_TRUE(MouseBase::IsDepressed(1));
    EXPECT_TRUE(MouseBase::IsDepressed(3));
    window_.button(SDL_BUTTON_RIGHT, false);
    frame();
    EXPECT_TRUE(MouseBase::IsReleased(2));
    EXPECT_TRUE(MouseBase::IsPressed(4));
    EXPECT_FALSE(MouseBase::IsPressed(5));   // beyond the buttons: never down
}

TEST_F(InputTest, WheelNotchesReachTheNextFrameAndNoneIsLost) {
    window_.wheel(1);
    frame();
    EXPECT_EQ(MouseBase::OnMouseWheel(), 120);
    frame();
    EXPECT_EQ(MouseBase::OnMouseWheel(), 0);

    window_.wheel(1);
    window_.wheel(1);
    window_.wheel(-1);
    window_.wheel(1);
    frame();
    EXPECT_EQ(MouseBase::OnMouseWheel(), 240);
}

TEST_F(InputTest, NormalisedPositionsMapTheClientAreaOntoMinusOneToOne) {
    struct Case {
        int x, y;
        float nx, ny;
    };
    const Case cases[] = {{400, 300, 0, 0}, {0, 0, -1, 1}, {800, 600, 1, -1}, {200, 450, -0.5f, -0.5f}};
    for (const Case& c : cases) {
        window_.motion(c.x, c.y);
        frame();
        Vector2 client = MouseBase::GetMouseClientPosition();
        Vector2 normalised = MouseBase::GetMouseNormalizedPosition();
        EXPECT_FLOAT_EQ(client.X(), c.x);
        EXPECT_FLOAT_EQ(client.Y(), c.y);
        EXPECT_FLOAT_EQ(normalised.X(), c.nx) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(normalised.Y(), c.ny) << c.x << "," << c.y;
    }

    MouseBase::SetMouseNormalizedPosition(Vector2(0, 0));
    frame();
    EXPECT_FLOAT_EQ(MouseBase::GetMouseClientPosition().X(), 400);
    EXPECT_FLOAT_EQ(MouseBase::GetMouseClientPosition().Y(), 300);
    EXPECT_TRUE(MouseBase::OnMouseMove());
    frame();
    EXPECT_FALSE(MouseBase::OnMouseMove());

    // The screen position is the client position moved by the window's place.
    int left = 0, top = 0;
    window_.origin(left, top);
    EXPECT_FLOAT_EQ(MouseBase::GetMouseScreenPosition().X(), left + 400.0f);
    EXPECT_FLOAT_EQ(MouseBase::GetMouseScreenPosition().Y(), top + 300.0f);
}

TEST(MouseTest, ReportsAMoveBeforeItsFirstUpdateAndKeepsItWithoutAWindow) {
    Mouse mouse;
    EXPECT_TRUE(mouse.MouseMove());
    mouse.Update(0.016f);
    EXPECT_TRUE(mouse.MouseMove());
    EXPECT_FLOAT_EQ(mouse.MouseNormalizedPosition().X(), 0.0f);
}

TEST(MouseTest, DestroyedMouseNoLongerHearsTheWheel) {
    ::Talvek::Test::TestWindow window;
    auto* mouse = new Mouse();
    Mouse copy(*mouse);
    delete mouse;
    window.wheel(1);
    window.pump();   // would write into the freed mouse if it were still listening
    copy.Update(0.016f);
    EXPECT_EQ(copy.MouseWheel(), 120);
}

}  // namespace
}  // namespace Talvek
