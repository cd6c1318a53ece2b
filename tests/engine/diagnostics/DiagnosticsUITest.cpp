#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/diagnostics/DiagnosticComponent.h"
#include "engine/diagnostics/DiagnosticWindow.h"
#include "engine/diagnostics/DiagnosticsUI.h"
#include "tests/engine/diagnostics/DiagnosticsFixture.h"

namespace Talvek {
namespace {

// Writes each call it receives, with its name, into a shared journal.
struct JournalComponent : DiagnosticComponent {
    JournalComponent(std::vector<std::string>& journal, std::string name) : journal(journal), name(std::move(name)) {}
    ~JournalComponent() override { journal.push_back(name + " deleted"); }
    void Deinit() override { journal.push_back(name + " deinit"); }
    bool UpdateInput() override {
        journal.push_back(name + " input");
        return consumes;
    }
    void Update(float) override { journal.push_back(name + " update"); }

    std::vector<std::string>& journal;
    std::string name;
    bool consumes = false;
};

class DiagnosticsUITest : public Test::DiagnosticsFixture {
protected:
    std::vector<std::string> journal;   // outlives the windows, which TearDown destroys
};

void expectNear(const Vector2& actual, const Vector2& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
}

TEST_F(DiagnosticsUITest, CtrlTabTogglesAndHiddenWindowsGetNothing) {
    DiagnosticWindow* window = addWindow(Vector2(100, 100));
    window->AddComponent(new JournalComponent(journal, "c"));

    EXPECT_FALSE(ui_.Visible());
    frame();
    EXPECT_TRUE(journal.empty());

    ctrlTab();
    EXPECT_TRUE(ui_.Visible());
    EXPECT_FALSE(journal.empty());

    ctrlTab(true);   // Ctrl+Alt+Tab is not the toggle
    EXPECT_TRUE(ui_.Visible());

    ctrlTab();
    EXPECT_FALSE(ui_.Visible());
    journal.clear();
    frame();
    EXPECT_TRUE(journal.empty());
}

TEST_F(DiagnosticsUITest, InputRunsFrontToBackUpdatesBackToFrontAndDeinitDestroysAll) {
    DiagnosticWindow* window = addWindow(Vector2(100, 100));
    window->AddComponent(new JournalComponent(journal, "first"));
    auto* second = new JournalComponent(journal, "second");
    window->AddComponent(second);
    ui_.Visible(true);

    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"second input", "first input", "first update", "second update"}));

    // A component that consumes the input keeps it from the components behind it.
    second->consumes = true;
    journal.clear();
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"second input", "first update", "second update"}));

    journal.clear();
    ui_.Deinit();
    EXPECT_EQ(journal, (std::vector<std::string>{"second deinit", "second deleted", "first deinit", "first deleted"}));
    EXPECT_TRUE(ui_.Windows().Empty());
}

TEST_F(DiagnosticsUITest, HoverRaisesAlphaWithoutTakingInputFromWindowsBelow) {
    DiagnosticWindow* below = addWindow(Vector2(100, 100));
    DiagnosticWindow* above = addWindow(Vector2(150, 150));
    ui_.Visible(true);

    window_.motion(200, 200);   // over both
    frame();
    EXPECT_FLOAT_EQ(above->Color().a, 0.9f);
    EXPECT_FLOAT_EQ(below->Color().a, 0.9f);

    window_.motion(120, 120);   // over the lower one only
    frame();
    EXPECT_FLOAT_EQ(above->Color().a, 0.85f);
    EXPECT_FLOAT_EQ(below->Color().a, 0.9f);
}

TEST_F(DiagnosticsUITest, DragFollowsTheMouseAndIsDrawnOneFrameBehind) {
    DiagnosticWindow* window = addWindow(Vector2(100, 100));
    ui_.Visible(true);

    leftButton(true, 150, 150);
    frame();
    EXPECT_FALSE(window->Dragging());   // the button must be held, not just pressed
    frame();
    EXPECT_TRUE(window->Dragging());

    window_.motion(350, 250);
    frame();
    expectNear(window->Position(), Vector2(300, 200), "position follows the mouse");
    expectNear(window->DisplayPosition(), Vector2(100, 100), "drawn where it was");
    frame();
    expectNear(window->DisplayPosition(), Vector2(300, 200), "drawn one frame later");

    leftButton(false, 350, 250);
    frame();
    EXPECT_TRUE(window->Dragging());   // the drag ends after two frames with the button up
    frame();
    EXPECT_FALSE(window->Dragging());
    expectNear(window->Position(), Vector2(300, 200), "dropped");
}

TEST_F(DiagnosticsUITest, SnapsToTheRightScreenEdgeAndKeepsToItWhenTheScreenGrows) {
    DiagnosticWindow* window = addWindow(Vector2(100, 100));
    ui_.Visible(true);

    drag(150, 150, 690, 150);   // right edge 10 pixels short of the screen's
    EXPECT_EQ(window->AlignmentX(), 1u);
    EXPECT_EQ(window->AlignmentY(), 0u);
    expectNear(window->Position(), Vector2(150, 100), "measured from the right edge");
    EXPECT_FLOAT_EQ(window->GetEdge(DiagnosticWindow::Right).start.x, 400.0f);

    graphics_.Preinit(Vector2(1000, 600), false, false);
    frame();
    EXPECT_FLOAT_EQ(window->GetEdge(DiagnosticWindow::Right).start.x, 500.0f);
}

TEST_F(DiagnosticsUITest, SnapsBesideAnotherWindowAndTakesItsAlignment) {
    // Measured from the bottom: world y 100 down to -50.
    DiagnosticWindow* other = addWindow(Vector2(100, 400), 0, 1);
    DiagnosticWindow* window = addWindow(Vector2(400, 150));
    ui_.Visible(true);

    drag(450, 200, 310, 200);   // left edge 10 pixels right of the other's right edge
    EXPECT_EQ(window->AlignmentX(), 0u);
    EXPECT_EQ(window->AlignmentY(), 1u);
    EXPECT_FLOAT_EQ(window->GetEdge(DiagnosticWindow::Left).start.x,
                    other->GetEdge(DiagnosticWindow::Right).start.x);
    expectNear(window->Position(), Vector2(250, 450), "same place, measured from the bottom");
    expectNear(other->Position(), Vector2(100, 400), "the other window stays");
}

TEST_F(DiagnosticsUITest, UpdatePushesAWindowBackOnScreen) {
    DiagnosticWindow* window = addWindow(Vector2(-50, 700));
    ui_.Visible(true);
    frame();
    expectNear(window->Position(), Vector2(0, 450), "inside the screen");
}

}  // namespace
}  // namespace Talvek
