// A diagnostics UI over an 800 x 600 screen with the baked data on the search path. The
// graphics system is not started: it only supplies the screen size; the UI is not
// initialised, so its camera is not registered and nothing queued is kept. DiagnosticsFixture adds
// the engine's keyboard and mouse on an open, focused window, so that tests drive the UI
// with injected events.
#pragma once

#include <gtest/gtest.h>

#include "engine/foundation/data/DataLocation.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "engine/foundation/os/InputManager.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/render/RenderQueue.h"
#include "tests/support/TestWindow.h"
#include "tests/support/TestPaths.h"

namespace Talvek::Test {

class DiagnosticsDataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DataLocation::Init());
        ASSERT_TRUE(DataLocation::AddLocation(DataDir()));
        graphics_.Preinit(Vector2(800, 600), false, false);
    }
    void TearDown() override {
        ui_.Deinit();
        DataLocation::Deinit();
    }

    GraphicsSystem graphics_;
    RenderQueue queue_{&graphics_, 2};
    DiagnosticsUI ui_{&graphics_, nullptr, &queue_};
};

class DiagnosticsFixture : public DiagnosticsDataFixture {
protected:
    static constexpr float Dt = 1.0f / 60.0f;

    void SetUp() override {
        DiagnosticsDataFixture::SetUp();
        InputManager& manager = InputManager::Instance();
        keyboard_ = manager.CreateInstance(InputManager::KeyboardID);
        mouse_ = manager.CreateInstance(InputManager::MouseID);
        static_cast<Mouse*>(mouse_)->WinHand(window_.handle());
        window_.windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        window_.pump();
    }
    void TearDown() override {
        DiagnosticsDataFixture::TearDown();
        InputManager::Instance().DestroyInstance(mouse_);
        InputManager::Instance().DestroyInstance(keyboard_);
    }

    // One frame: pending events, the devices, then the UI.
    void frame() {
        window_.pump();
        InputManager::Instance().Update(Dt);
        ui_.Update(Dt);
    }
    // Presses Ctrl+Tab (with Alt too when asked) and lets go again.
    void ctrlTab(bool alt = false) {
        window_.key(SDL_SCANCODE_LCTRL, true);
        if (alt) {
            window_.key(SDL_SCANCODE_LALT, true);
        }
        frame();
        window_.key(SDL_SCANCODE_TAB, true);
        frame();
        window_.key(SDL_SCANCODE_TAB, false);
        window_.key(SDL_SCANCODE_LCTRL, false);
        if (alt) {
            window_.key(SDL_SCANCODE_LALT, false);
        }
        frame();
    }
    // The left button down or up at a client point (a button event alone carries no point).
    void leftButton(bool down, int x, int y) {
        window_.button(SDL_BUTTON_LEFT, down);
        window_.motion(x, y);
    }
    // Holds the left button at one client point, moves to another and lets go.
    void drag(int fromX, int fromY, int toX, int toY) {
        leftButton(true, fromX, fromY);
        frame();
        frame();
        window_.motion(toX, toY);
        frame();
        frame();
        leftButton(false, toX, toY);
        frame();
        frame();
    }
    // A plain window of the default size at a position, on top of the others.
    DiagnosticWindow* addWindow(const Vector2& position, uint32_t alignmentX = 0, uint32_t alignmentY = 0) {
        auto* window = new DiagnosticWindow;
        ui_.AddDiagnosticWindow(window);
        window->AlignmentX(alignmentX);
        window->AlignmentY(alignmentY);
        window->Position(position);
        return window;
    }

    TestWindow window_;
    InputDevice* keyboard_ = nullptr;
    InputDevice* mouse_ = nullptr;
};

}  // namespace Talvek::Test
